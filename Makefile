# Set-up and everyday commands. `make run` and `make test` work on a fresh Debian machine:
# they install what is missing, configure, build, and run the program or the tests.

# What building and running needs; `make run` installs only these.
RUN_PACKAGES := cmake g++ make pkg-config console-data zlib1g-dev libsdl2-dev libx11-dev libzip-dev
# What the tests, the benchmarks and the checks add; `make test` installs these too.
TEST_PACKAGES := libgtest-dev libgmock-dev libbenchmark-dev libvterm-dev xvfb xauth openbox libxtst-dev clang \
                 libclang-rt-14-dev clang-format groff-base mandoc desktop-file-utils dpkg-dev file \
                 lintian emscripten nodejs chromium chromium-driver python3-selenium dialog \
                 openssh-server openssh-client inetutils-telnetd telnet systemd \
                 nginx-light fcgiwrap
# What a desktop's machine usually has that changes how the window tests run: D-Bus's launcher
# of a session bus under X (CI runs the window tests again with it, `make deps-desktop`).
DESKTOP_PACKAGES := dbus-x11
# What building the web page needs (`make web`).
WEB_PACKAGES := emscripten nodejs
# What `make package` adds (dpkg-shlibdeps, file), and what checking the package adds.
PACKAGE_PACKAGES := dpkg-dev file
LINT_PACKAGES := lintian

JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
# cmake --build runs make again below this one: without its "Entering directory" lines.
MAKEFLAGS += --no-print-directory

.PHONY: all deps deps-test deps-desktop configure build build-tests run run-window web serve test check sanitize \
        bench release install uninstall package lint-package screenshot format clean

all: build

# Installs the Debian packages of the list that are missing: as root directly, else through
# sudo, else it names the command to run.
define install-missing
	@missing=""; for p in $(1); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  apt="DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends"; \
	  if [ "$$(id -u)" = 0 ]; then \
	    apt-get update && env $$apt $$missing; \
	  elif command -v sudo >/dev/null 2>&1; then \
	    sudo apt-get update && sudo env $$apt $$missing; \
	  else \
	    echo "Missing packages. Please run as root:"; \
	    echo "  apt-get update && apt-get install -y --no-install-recommends$$missing"; exit 1; \
	  fi; \
	fi
endef

deps:
	$(call install-missing,$(RUN_PACKAGES))

deps-test: deps
	$(call install-missing,$(TEST_PACKAGES))

deps-desktop:
	$(call install-missing,$(DESKTOP_PACKAGES))

# A first configuration for running only leaves the tests out; once the tests are built they
# stay in.
configure: deps
	@if [ -f build/CMakeCache.txt ]; then cmake --preset default; \
	else cmake --preset default -DBUILD_TESTING=OFF; fi

build: configure
	cmake --build --preset default -j $(JOBS)

run: build
	./build/veqapp

run-window: build
	./build/veqapp-window

# The web page: build/web for any web server, build/veqapp-web.html to open as a file.
web: deps
	$(call install-missing,$(WEB_PACKAGES))
	$(MAKE) configure
	cmake --build --preset default -j $(JOBS) --target web

# Serves the web page on this machine only, at the address it prints.
serve: web
	/usr/bin/python3 hosts/web/serve.py build/web

build-tests: deps-test
	cmake --preset default -DBUILD_TESTING=ON
	cmake --build --preset default -j $(JOBS)

test: build-tests
	ctest --preset default -j $(JOBS)

# The fast tests alone: the system on the headless host.
check: build-tests
	ctest --preset default -j $(JOBS) -L headless

sanitize: deps-test
	cmake --preset sanitize
	cmake --build --preset sanitize -j $(JOBS)
	ctest --preset sanitize -j $(JOBS)

# Every benchmark runs, one after the other; a failing one fails the target at the end.
bench: build-tests
	failed=; for b in $$(find build/bench -name "*_bench" -type f -perm -u+x | sort); do $$b || failed="$$failed $$b"; done; \
	if [ -n "$$failed" ]; then echo "failed:$$failed"; exit 1; fi

# The release build (no tests) installed under PREFIX (DESTDIR is honoured); `make uninstall`
# removes what it installed, by its manifest.
release: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)

install: release
	cmake --install build-release --prefix $(PREFIX) --strip

uninstall:
	@[ -f build-release/install_manifest.txt ] || \
	  { echo "Nothing to uninstall: no make install has been run in this folder."; exit 1; }
	cmake --build build-release --target uninstall

# The Debian package of the release build: build-release/veqapp_<version>_<arch>.deb.
package: release
	$(call install-missing,$(PACKAGE_PACKAGES))
	cd build-release && cpack -G DEB

lint-package: package
	$(call install-missing,$(LINT_PACKAGES))
	lintian --display-info --fail-on error,warning build-release/veqapp_*.deb

# The README's picture of the main menu, drawn by the program itself.
screenshot: build
	./build/tools/snapshot main-menu docs/main-menu.png

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build build-debug build-sanitize build-release
