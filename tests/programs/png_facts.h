// What a test needs to know of a PNG file.
#pragma once

#include <filesystem>

namespace programs_test {

// Width and height of a PNG file, and whether its pixels are compressed (a deflate stream of
// another method than "stored", and at most half the size of the pixels); false when it is no PNG.
struct PngFacts {
  int W = 0, H = 0;
  bool Compressed = false;
};
bool ReadPngFacts(const std::filesystem::path& file, PngFacts& facts);

}  // namespace programs_test
