/*
 * Loads a whole PNG into memory, takes its size from IHDR, then walks the chunks to judge
 * compression from the first IDAT and the summed length of them all.
 */
#include "tests/programs/png_facts.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

namespace programs_test {

bool ReadPngFacts(const std::filesystem::path& file, PngFacts& facts) {
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto u8 = [&](size_t at) { return static_cast<uint8_t>(bytes[at]); };
  auto u32 = [&](size_t at) {
    return static_cast<uint32_t>(u8(at)) << 24 | u8(at + 1) << 16 | u8(at + 2) << 8 | u8(at + 3);
  };
  // 33 bytes are the signature (8) plus a complete IHDR chunk (4 + 4 + 13 + 4); an unreadable file
  // gives none and fails here.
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
    // 12 covers length, type and CRC: IHDR at 8 with 13 data bytes leads to 33.
    at += 12 + length;
  }
  uint64_t raw = static_cast<uint64_t>(facts.W) * facts.H * 3;
  // 720 x 400 at 3 bytes makes 864000, so the IDAT data must stay below 432000.
  facts.Compressed = facts.Compressed && data > 0 && data * 2 < raw;
  return true;
}

}  // namespace programs_test
