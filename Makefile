# Set-up and everyday commands. `make run` and `make test` work on a fresh Debian machine:
# they install what is missing, configure, build, and run the program or the tests.

PACKAGES := cmake g++ make pkg-config libgtest-dev libgmock-dev libbenchmark-dev console-data \
            zlib1g-dev libvterm-dev libsdl2-dev xvfb xauth clang libclang-rt-14-dev clang-format \
            groff-base mandoc \
            emscripten nodejs chromium chromium-driver python3-selenium

JOBS ?= $(shell nproc)

.PHONY: all deps configure build run run-window web serve test sanitize bench format clean

all: build

# Installs the Debian packages that are missing: as root directly, else through sudo, else it
# names the command to run.
deps:
	@missing=""; for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  if [ "$$(id -u)" = 0 ]; then \
	    apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y $$missing; \
	  elif command -v sudo >/dev/null 2>&1; then \
	    sudo apt-get update && sudo DEBIAN_FRONTEND=noninteractive apt-get install -y $$missing; \
	  else \
	    echo "Missing packages. Please run as root:"; \
	    echo "  apt-get update && apt-get install -y$$missing"; exit 1; \
	  fi; \
	fi

configure: deps
	cmake --preset default

build: configure
	cmake --build --preset default -j $(JOBS)

run: build
	./build/veqapp

run-window: build
	./build/veqapp-window

# The web page: build/web for any web server, build/veqapp-web.html to open as a file.
web: configure
	cmake --build --preset default -j $(JOBS) --target web

# Serves the web page on this machine only, at the address it prints.
serve: web
	/usr/bin/python3 platform/web/serve.py build/web

test: build
	ctest --preset default -j $(JOBS)

sanitize: deps
	cmake --preset sanitize
	cmake --build --preset sanitize -j $(JOBS)
	ctest --preset sanitize -j $(JOBS)

bench: build
	for b in build/bench/*_bench; do $$b; done

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build build-debug build-sanitize
