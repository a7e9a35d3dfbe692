#include "hosts/pixels/scaled_picture.h"

#include <algorithm>

namespace pixels {

void ScaledPicture::Reserve(int max_pixels, int max_mixtures) {
  max_pixels_ = std::max(max_pixels, 0);
  max_mixtures_ = std::clamp(max_mixtures, 0, kMaxMixtures);
  codes_.reset(new uint16_t[static_cast<size_t>(max_pixels_)]);
  keys_.reset(new uint32_t[16 + max_mixtures_]);
  rgb_.reset(new uint32_t[16 + max_mixtures_]);
  // Twice as many slots as mixtures, so that a look-up finds its slot in a step or two.
  slot_bits_ = 1;
  while ((1 << slot_bits_) < 2 * max_mixtures_) ++slot_bits_;
  slot_keys_.reset(new uint32_t[size_t{1} << slot_bits_]);
  slot_codes_.reset(new uint16_t[size_t{1} << slot_bits_]);
  coded_ = false;
  ForgetMixtures();
}

void ScaledPicture::SetSize(int w, int h) {
  scaler_.SetSize(w, h);
  coded_ = static_cast<long>(Width()) * Height() <= max_pixels_;
  ForgetMixtures();
}

void ScaledPicture::ForgetMixtures() {
  if (slot_keys_) std::fill(slot_keys_.get(), slot_keys_.get() + (size_t{1} << slot_bits_), kEmpty);
  mixtures_ = 16;
  coloured_ = 0;
}

uint32_t ScaledPicture::KeyOf(const PictureScaler::Tap& column, const PictureScaler::Tap& row,
                              const uint8_t* top, const uint8_t* bottom) {
  // A weight of 0 takes the first dot alone, whatever the second holds.
  const uint32_t a = top[column.First], c = row.Weight ? bottom[column.First] : a;
  const uint32_t b = column.Weight ? top[column.Second] : a;
  const uint32_t d = row.Weight ? (column.Weight ? bottom[column.Second] : c) : b;
  return a | b << 4 | c << 8 | d << 12 | uint32_t{column.Weight} << 16 | uint32_t{row.Weight} << 24;
}

bool ScaledPicture::CodeOf(uint32_t key, uint16_t& code) {
  const uint32_t mask = (uint32_t{1} << slot_bits_) - 1;
  for (uint32_t slot = (key * 0x9E3779B1u) >> (32 - slot_bits_);; slot = (slot + 1) & mask) {
    if (slot_keys_[slot] == key) {
      code = slot_codes_[slot];
      return true;
    }
    if (slot_keys_[slot] != kEmpty) continue;
    if (mixtures_ == 16 + max_mixtures_) return false;
    code = static_cast<uint16_t>(mixtures_++);
    keys_[code] = key;
    slot_keys_[slot] = key;
    slot_codes_[slot] = code;
    return true;
  }
}

bool ScaledPicture::CodeRows(const IndexedPicture& picture, int first, int last) {
  const int w = Width();
  for (int y = std::max(first, 0); y <= last && y < Height(); ++y) {
    const PictureScaler::Tap& row = scaler_.RowTap(y);
    const uint8_t* top = picture.Dots + row.First * kFrameWidth;
    const uint8_t* bottom = picture.Dots + row.Second * kFrameWidth;
    uint16_t* codes = codes_.get() + static_cast<size_t>(y) * w;
    for (int x = 0; x < w; ++x) {
      const uint32_t key = KeyOf(scaler_.ColumnTap(x), row, top, bottom);
      const uint32_t a = key & 15;
      // One colour: the four dots the same.
      if ((key & 0xFFFF) == a * 0x1111) {
        codes[x] = static_cast<uint16_t>(a);
      } else if (!CodeOf(key, codes[x])) {
        return false;
      }
    }
  }
  return true;
}

bool ScaledPicture::Update(const IndexedPicture& picture, int first, int last) {
  if (!coded_ || CodeRows(picture, first, last)) return true;
  // Out of codes: the mixtures made anew from those the picture holds now.
  ForgetMixtures();
  coded_ = CodeRows(picture, 0, Height() - 1);
  return false;
}

void ScaledPicture::Colour(const IndexedPicture& picture, const PictureColours& colours, int first,
                           int last, uint32_t* out, int pitch) {
  if (!coded_) {
    scaler_.ScaleRows(picture, colours, first, last, out, pitch);
    return;
  }
  if (!(colours == colours_)) {
    colours_ = colours;
    coloured_ = 0;
  }
  if (coloured_ == 0) std::copy(colours.Rgb, colours.Rgb + 16, rgb_.get());
  for (int code = std::max(coloured_, 16); code < mixtures_; ++code) {
    const uint32_t key = keys_[code];
    const uint32_t* rgb = colours.Rgb;
    const uint32_t wx = key >> 16 & 0xFF, wy = key >> 24;
    const uint32_t upper = MixColours(rgb[key & 15], rgb[key >> 4 & 15], wx);
    const uint32_t lower = MixColours(rgb[key >> 8 & 15], rgb[key >> 12 & 15], wx);
    rgb_[code] = MixColours(upper, lower, wy);
  }
  coloured_ = mixtures_;
  const int w = Width();
  const uint32_t* rgb = rgb_.get();
  for (int y = std::max(first, 0); y <= last && y < Height(); ++y, out += pitch) {
    const uint16_t* codes = codes_.get() + static_cast<size_t>(y) * w;
    for (int x = 0; x < w; ++x) out[x] = rgb[codes[x]];
  }
}

}  // namespace pixels
