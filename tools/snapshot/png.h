// PNG files of pictures, compressed with zlib: in indexed colour (a palette of the picture's
// colours) where a picture has at most 256 colours, as the VGA's pictures do, else 8-bit RGB.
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
