/*
 * Gives the install tests a fixed list of expected files, a listing of what a folder really holds,
 * and a scratch folder to unpack into. Both lists use paths relative to the prefix and the same
 * sort, so a test can compare them with a plain ==.
 */
#include "tests/install/installed_files.h"

#include <stdlib.h>

#include <algorithm>

namespace install_test {

std::vector<std::string> ExpectedFiles() {
  std::vector<std::string> files = {
      "bin/veqapp",
      "lib/cgi-bin/veqapp-receive",
      "lib/systemd/system/veqapp-receive.service",
      "lib/systemd/system/veqapp-receive.socket",
      "lib/systemd/system/veqapp-telnet.socket",
      "lib/systemd/system/veqapp-telnet@.service",
      "lib/sysusers.d/veqapp.conf",
      "libexec/veqapp/veqapp-shell",
      "libexec/veqapp/veqapp-telnetd",
      "lib/tmpfiles.d/veqapp.conf",
      "share/veqapp/board/limits.conf",
      "share/veqapp/board/sshd_config.conf",
      "share/veqapp/web/lighttpd.conf",
      "share/veqapp/web/nginx.conf",
      "share/man/man8/veqapp-receive.8.gz",
      "share/man/man7/veqapp-board.7.gz",
      "share/doc/veqapp/README.md",
      "share/doc/veqapp/changelog.gz",
      "share/doc/veqapp/copyright",
      "share/doc/veqapp/docs/main-menu.png",
      "share/man/man1/veqapp.1.gz",
  };
#ifdef VEQAPP_WINDOW_PATH
  files.insert(files.end(), {
                                "bin/veqapp-window",
                                "share/applications/veqapp-window.desktop",
                                "share/icons/hicolor/128x128/apps/veqapp-window.png",
                                "share/icons/hicolor/48x48/apps/veqapp-window.png",
                                "share/man/man1/veqapp-window.1.gz",
                            });
#endif
  // The literals above are not in order and the window's files come last, so callers that compare
  // whole vectors depend on this sort.
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<std::string> FilesBelow(const std::filesystem::path& root) {
  std::vector<std::string> files;
  // With root /tmp/x/usr, /tmp/x/usr/bin/veqapp becomes bin/veqapp. Empty folders leave no trace,
  // and a root that does not exist throws.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
    if (!entry.is_directory()) files.push_back(entry.path().lexically_relative(root).string());
  std::sort(files.begin(), files.end());
  return files;
}

TemporaryFolder::TemporaryFolder(const char* what) {
  std::string pattern = std::string("/tmp/veq-") + what + "-XXXXXX";
  // mkdtemp overwrites the six X's in place, so pattern then holds the real name; on failure path_
  // stays empty.
  if (mkdtemp(pattern.data())) path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

}  // namespace install_test
