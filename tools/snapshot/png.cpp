#include "tools/snapshot/png.h"

#include <zlib.h>

#include <algorithm>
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

// The rows as PNG filters them, each after its filter type: in indexed colour the palette
// entries as they are (type 0), the runs of a text screen runs of one byte for the compressor;
// in RGB each byte less the one a pixel to its left (type 1), which makes those runs zeros.
std::vector<uint8_t> FilteredRows(const Picture& picture, const std::vector<uint32_t>& palette) {
  std::vector<uint8_t> raw;
  const bool indexed = !palette.empty();
  raw.reserve(static_cast<size_t>(picture.H) * (picture.W * (indexed ? 1 : 3) + 1));
  for (int y = 0; y < picture.H; ++y) {
    raw.push_back(indexed ? 0 : 1);
    uint8_t left[3] = {0, 0, 0};
    for (int x = 0; x < picture.W; ++x) {
      const uint32_t p = picture.Pixels[static_cast<size_t>(y) * picture.W + x] & 0xFFFFFF;
      if (indexed) {
        raw.push_back(static_cast<uint8_t>(std::lower_bound(palette.begin(), palette.end(), p) -
                                           palette.begin()));
        continue;
      }
      const uint8_t rgb[3] = {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8),
                              static_cast<uint8_t>(p)};
      for (int c = 0; c < 3; ++c) {
        raw.push_back(static_cast<uint8_t>(rgb[c] - left[c]));
        left[c] = rgb[c];
      }
    }
  }
  return raw;
}

}  // namespace

bool WritePng(const std::string& path, const Picture& picture) {
  // The picture's colours, in order; none when there are more than a palette holds.
  std::vector<uint32_t> palette;
  for (const uint32_t p : picture.Pixels) palette.push_back(p & 0xFFFFFF);
  std::sort(palette.begin(), palette.end());
  palette.erase(std::unique(palette.begin(), palette.end()), palette.end());
  if (palette.size() > 256) palette.clear();
  const std::vector<uint8_t> raw = FilteredRows(picture, palette);
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> packed(size);
  if (compress2(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK)
    return false;
  packed.resize(size);

  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  Put32(header, static_cast<uint32_t>(picture.W));
  Put32(header, static_cast<uint32_t>(picture.H));
  // 8 bits, indexed colour or RGB, deflate, filters, no interlace.
  header.insert(header.end(), {8, static_cast<uint8_t>(palette.empty() ? 2 : 3), 0, 0, 0});
  Chunk(png, "IHDR", header);
  if (!palette.empty()) {
    std::vector<uint8_t> entries;
    for (const uint32_t p : palette)
      entries.insert(entries.end(), {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8),
                                     static_cast<uint8_t>(p)});
    Chunk(png, "PLTE", entries);
  }
  Chunk(png, "IDAT", packed);
  Chunk(png, "IEND", {});

  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace snapshot
