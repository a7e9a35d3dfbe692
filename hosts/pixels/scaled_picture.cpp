#include "hosts/pixels/scaled_picture.h"

#include <algorithm>
#include <limits>

namespace pixels {

void ScaledPicture::Reserve(int max_pixels, int max_mixtures) {
  max_pixels_ = std::max(max_pixels, 0);
  max_mixtures_ = std::clamp(max_mixtures, 0, kMaxMixtures);
  codes_.reset(new uint16_t[static_cast<size_t>(max_pixels_)]);
  keys_.reset(new uint32_t[16 + max_mixtures_]);
  rgb_.reset(new uint32_t[16 + max_mixtures_]);
  max_slot_bits_ = 1;
  while ((1 << max_slot_bits_) < 2 * max_mixtures_) ++max_slot_bits_;
  slot_keys_.reset(new uint32_t[size_t{1} << max_slot_bits_]);
  slot_codes_.reset(new uint16_t[size_t{1} << max_slot_bits_]);
  coded_ = false;
  ForgetMixtures();
}

void ScaledPicture::SetSize(int w, int h) {
  scaler_.SetSize(w, h);
  coded_ = static_cast<long>(Width()) * Height() <= max_pixels_;
  ForgetMixtures();
}

void ScaledPicture::ForgetMixtures() {
  slot_bits_ = std::min(kFirstSlotBits, max_slot_bits_);
  if (slot_keys_) std::fill(slot_keys_.get(), slot_keys_.get() + (size_t{1} << slot_bits_), kEmpty);
  mixtures_ = 16;
  coloured_ = 0;
  wide_ = false;
}

uint32_t ScaledPicture::KeyOf(const PictureScaler::Tap& column, const PictureScaler::Tap& row,
                              const uint8_t* top, const uint8_t* bottom) {
  // A weight of 0 takes the first dot alone, whatever the second holds.
  uint32_t a = top[column.First], c = row.Weight ? bottom[column.First] : a;
  uint32_t b = column.Weight ? top[column.Second] : a;
  uint32_t d = row.Weight ? (column.Weight ? bottom[column.Second] : c) : b;
  uint32_t wx = column.Weight, wy = row.Weight;
  // A mixture is the same with its dots the other way round and the weight of the other:
  // MixColours(a, b, w) is MixColours(b, a, 256 - w), bit for bit. So the weights are kept at
  // most 128, and the pixels that mix the same two colours across an edge either way share
  // a code.
  if (wx > 128) {
    std::swap(a, b);
    std::swap(c, d);
    wx = 256 - wx;
  }
  if (wy > 128) {
    std::swap(a, c);
    std::swap(b, d);
    wy = 256 - wy;
  }
  return a | b << 4 | c << 8 | d << 12 | wx << 16 | wy << 24;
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
    // The table at most half full: at its room's size that holds for every mixture there is.
    if (2 * (mixtures_ - 16) > (1 << slot_bits_) && slot_bits_ < max_slot_bits_) {
      GrowSlots();
    } else {
      slot_keys_[slot] = key;
      slot_codes_[slot] = code;
    }
    return true;
  }
}

void ScaledPicture::AddSlot(uint32_t key, uint16_t code) {
  const uint32_t mask = (uint32_t{1} << slot_bits_) - 1;
  uint32_t slot = (key * 0x9E3779B1u) >> (32 - slot_bits_);
  while (slot_keys_[slot] != kEmpty) slot = (slot + 1) & mask;
  slot_keys_[slot] = key;
  slot_codes_[slot] = code;
}

// Twice the slots, every mixture in its slot of the larger table.
void ScaledPicture::GrowSlots() {
  ++slot_bits_;
  std::fill(slot_keys_.get(), slot_keys_.get() + (size_t{1} << slot_bits_), kEmpty);
  for (int code = 16; code < mixtures_; ++code) AddSlot(keys_[code], static_cast<uint16_t>(code));
}

template <typename Code>
int ScaledPicture::CodeRowsAs(const IndexedPicture& picture, int from, int to) {
  constexpr uint16_t kLargest = std::numeric_limits<Code>::max();
  const int w = Width();
  for (int y = from; y <= to; ++y) {
    const PictureScaler::Tap& row = scaler_.RowTap(y);
    const uint8_t* top = picture.Dots + row.First * kFrameWidth;
    const uint8_t* bottom = picture.Dots + row.Second * kFrameWidth;
    Code* codes = reinterpret_cast<Code*>(codes_.get()) + static_cast<size_t>(y) * w;
    for (int x = 0; x < w; ++x) {
      const uint32_t key = KeyOf(scaler_.ColumnTap(x), row, top, bottom);
      const uint32_t a = key & 15;
      uint16_t code = static_cast<uint16_t>(a);
      // One colour: the four dots the same; else a mixture.
      if ((key & 0xFFFF) != a * 0x1111 && (!CodeOf(key, code) || code > kLargest)) return y;
      codes[x] = static_cast<Code>(code);
    }
  }
  return to + 1;
}

void ScaledPicture::Widen() {
  // From the last code back, so that each byte is read before its place is written.
  const uint8_t* narrow = reinterpret_cast<const uint8_t*>(codes_.get());
  for (size_t i = static_cast<size_t>(Width()) * Height(); i-- > 0;) codes_[i] = narrow[i];
  wide_ = true;
}

bool ScaledPicture::CodeRows(const IndexedPicture& picture, int first, int last) {
  const int from = std::max(first, 0), to = std::min(last, Height() - 1);
  const int stopped = wide_ ? from : CodeRowsAs<uint8_t>(picture, from, to);
  if (stopped > to) return true;
  // A mixture that no byte holds, or none left: two bytes a code, unless they are already.
  if (!wide_ && mixtures_ > 256) Widen();
  return wide_ && CodeRowsAs<uint16_t>(picture, stopped, to) > to;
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
  if (wide_)
    ColourRows(codes_.get(), first, last, out, pitch);
  else
    ColourRows(reinterpret_cast<const uint8_t*>(codes_.get()), first, last, out, pitch);
}

template <typename Code>
void ScaledPicture::ColourRows(const Code* all, int first, int last, uint32_t* out,
                               int pitch) const {
  const int w = Width();
  const uint32_t* rgb = rgb_.get();
  for (int y = std::max(first, 0); y <= last && y < Height(); ++y, out += pitch) {
    const Code* codes = all + static_cast<size_t>(y) * w;
    for (int x = 0; x < w; ++x) out[x] = rgb[codes[x]];
  }
}

}  // namespace pixels
