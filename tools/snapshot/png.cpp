/*
 * Builds the whole PNG in memory, then writes it to disk in one go. Rows are filtered into one
 * buffer, deflated by zlib and wrapped in chunks, appended in the order the format demands. Failed
 * compression returns before the file is opened.
 */
#include "tools/snapshot/png.h"

#include <zlib.h>

#include <cstdio>

namespace snapshot {
namespace {

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  // Most significant byte first, as PNG requires: 720 becomes 00 00 02 D0.
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  Put32(out, static_cast<uint32_t>(data.size()));
  size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  // The checksum covers type and data but not the length, hence start is taken after the length.
  uLong crc = crc32(0, out.data() + start, static_cast<uInt>(out.size() - start));
  Put32(out, static_cast<uint32_t>(crc));
}

}  // namespace

bool WritePng(const std::string& path, const Picture& picture) {
  // Each row: filter type 1 (each byte less the one a pixel to its left), which leaves the
  // long runs of a text screen as runs of zeros for the compressor.
  std::vector<uint8_t> raw;
  raw.reserve(static_cast<size_t>(picture.H) * (picture.W * 3 + 1));
  for (int y = 0; y < picture.H; ++y) {
    raw.push_back(1);
    uint8_t left[3] = {0, 0, 0};
    for (int x = 0; x < picture.W; ++x) {
      uint32_t p = picture.Pixels[static_cast<size_t>(y) * picture.W + x];
      uint8_t rgb[3] = {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8),
                        static_cast<uint8_t>(p)};
      for (int c = 0; c < 3; ++c) {
        // The difference wraps modulo 256: 10 after 250 is stored as 16, and 250 + 16 wraps back
        // to 10.
        raw.push_back(static_cast<uint8_t>(rgb[c] - left[c]));
        left[c] = rgb[c];
      }
    }
  }
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> packed(size);
  // size goes in as the buffer's capacity and comes back as the compressed length.
  if (compress2(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK)
    return false;
  packed.resize(size);

  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  Put32(header, static_cast<uint32_t>(picture.W));
  Put32(header, static_cast<uint32_t>(picture.H));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, filters, no interlace
  Chunk(png, "IHDR", header);
  Chunk(png, "IDAT", packed);
  Chunk(png, "IEND", {});

  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
  // fclose comes first so that it runs even after a short write; it flushes buffered bytes, so its
  // failure counts too.
  return std::fclose(f) == 0 && ok;
}

}  // namespace snapshot
