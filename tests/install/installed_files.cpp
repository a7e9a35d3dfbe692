#include "tests/install/installed_files.h"

#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace install_test {

std::vector<std::string> ExpectedFiles() {
  std::vector<std::string> files = {
      "bin/veqapp",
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
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<std::string> FilesBelow(const std::filesystem::path& root) {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
    if (!entry.is_directory()) files.push_back(entry.path().lexically_relative(root).string());
  std::sort(files.begin(), files.end());
  return files;
}

TemporaryFolder::TemporaryFolder(const char* what) {
  std::string pattern = std::string("/tmp/veq-") + what + "-XXXXXX";
  if (mkdtemp(pattern.data())) path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
  std::error_code ignored;
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

bool ReadPngFacts(const std::filesystem::path& file, PngFacts& facts) {
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto u8 = [&](size_t at) { return static_cast<uint8_t>(bytes[at]); };
  auto u32 = [&](size_t at) {
    return static_cast<uint32_t>(u8(at)) << 24 | u8(at + 1) << 16 | u8(at + 2) << 8 | u8(at + 3);
  };
  if (bytes.size() < 33 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return false;
  if (bytes.compare(12, 4, "IHDR") != 0) return false;
  facts.W = static_cast<int>(u32(16));
  facts.H = static_cast<int>(u32(20));
  // The first IDAT: a zlib stream (CMF 0x78) whose first deflate block is not stored (BTYPE 0).
  size_t at = 8;
  uint64_t data = 0;
  bool first = true;
  while (at + 12 <= bytes.size()) {
    uint32_t length = u32(at);
    if (bytes.compare(at + 4, 4, "IDAT") == 0) {
      if (first && length >= 3) {
        first = false;
        bool zlib = (u8(at + 8) & 0x0F) == 8;
        bool stored = ((u8(at + 10) >> 1) & 3) == 0;
        facts.Compressed = zlib && !stored;
      }
      data += length;
    }
    at += 12 + length;
  }
  uint64_t raw = static_cast<uint64_t>(facts.W) * facts.H * 3;
  facts.Compressed = facts.Compressed && data > 0 && data * 2 < raw;
  return true;
}

}  // namespace install_test
