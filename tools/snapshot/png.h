// PNG files of 8-bit RGB pictures, compressed with zlib.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace snapshot {

struct Picture {
  int W = 0, H = 0;
  std::vector<uint32_t> Pixels;  // 0xFFRRGGBB, rows of W
};

bool WritePng(const std::string& path, const Picture& picture);

}  // namespace snapshot
