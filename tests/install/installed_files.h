// What an installation holds, relative to its prefix, and helpers to look at it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace install_test {

// Every file (not folder) an installation of this build must hold, sorted, and nothing else.
std::vector<std::string> ExpectedFiles();

// The files below a folder, relative to it, sorted.
std::vector<std::string> FilesBelow(const std::filesystem::path& root);

// A fresh temporary folder, removed with its contents at the end of its scope.
class TemporaryFolder {
 public:
  explicit TemporaryFolder(const char* what);
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace install_test
