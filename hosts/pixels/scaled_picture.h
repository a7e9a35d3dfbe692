// The picture at its size in the window kept as colour codes, so that a palette step recolours
// it rather than scaling it anew. Every output pixel holds a code: one of the 16 attribute
// colours where the frame dots it is smoothed from share it, or else a mixture, the colours of
// up to four dots with the weights of the pixel's place. A fade step, which changes only the
// colours, then costs the colours of the mixtures and one look-up per pixel; a changed cell the
// codes of the rows it reaches. Its pixels are those PictureScaler gives, exactly.
//
// A code takes a byte while the codes fit in one (the 16 colours and up to 240 mixtures, as the
// program's screens need at the window's first sizes), two bytes from the first picture that
// needs more. The table
// from a mixture to its code grows with the mixtures, so that only what a picture needs is in
// use. Made once for the largest picture it is to keep; a larger one, and one with more mixtures
// than there are codes, is scaled in its colours directly, as PictureScaler scales it.
#pragma once

#include <cstdint>
#include <memory>

#include "hosts/pixels/picture.h"

namespace pixels {

class ScaledPicture {
 public:
  static constexpr int kMaxMixtures = 65536 - 16;
  // Without room: every picture is scaled in its colours directly until Reserve.
  ScaledPicture() = default;
  ScaledPicture(int max_pixels, int max_mixtures) { Reserve(max_pixels, max_mixtures); }
  // Room for pictures of up to max_pixels output pixels and max_mixtures mixtures (at most
  // kMaxMixtures), made now; the size is to be set again.
  void Reserve(int max_pixels, int max_mixtures = kMaxMixtures);

  // Made for w x h output pixels; the codes are to be made anew (Update).
  void SetSize(int w, int h);
  int Width() const { return scaler_.Width(); }
  int Height() const { return scaler_.Height(); }
  bool ChangedRows(const CellMask& mask, int& first, int& last) const {
    return scaler_.ChangedRows(mask, first, last);
  }

  // The picture changed in output rows first..last: their codes anew. Returns false when the
  // codes of every row were made anew instead (the mixtures were used up by codes no pixel
  // holds any more), so that every row is to be coloured again.
  bool Update(const IndexedPicture& picture, int first, int last);
  // Output rows first..last in the colours, into out, which points at row first and has rows of
  // pitch pixels.
  void Colour(const IndexedPicture& picture, const PictureColours& colours, int first, int last,
              uint32_t* out, int pitch);

  // Whether the picture is kept as codes (false: scaled in its colours directly).
  bool Coded() const { return coded_; }
  // The mixtures the codes name, and the bytes a code takes (1 or 2).
  int Mixtures() const { return mixtures_ - 16; }
  int CodeBytes() const { return wide_ ? 2 : 1; }

 private:
  // A mixture as a key: the dots' colours A, B (upper) and C, D (lower) in 4 bits each, then
  // the column's and the row's weight in 8 bits each.
  static uint32_t KeyOf(const PictureScaler::Tap& column, const PictureScaler::Tap& row,
                        const uint8_t* top, const uint8_t* bottom);
  bool CodeRows(const IndexedPicture& picture, int first, int last);
  // Rows from..to in codes of this type; returns the row where a code did not fit (the type is
  // too narrow, or there is no room for another mixture), to + 1 when all did.
  template <typename Code>
  int CodeRowsAs(const IndexedPicture& picture, int from, int to);
  // The codes of the whole picture from one byte to two.
  void Widen();
  // Output rows first..last in the colours of the codes (bytes or 16-bit codes).
  template <typename Code>
  void ColourRows(const Code* codes, int first, int last, uint32_t* out, int pitch) const;
  // The code of a mixture, added when new; false when there is no room.
  bool CodeOf(uint32_t key, uint16_t& code);
  void AddSlot(uint32_t key, uint16_t code);
  void GrowSlots();
  void ForgetMixtures();

  PictureScaler scaler_;
  int max_pixels_ = 0, max_mixtures_ = 0;
  bool coded_ = false;
  // Width() x Height() codes: bytes, or 16-bit codes when wide_.
  std::unique_ptr<uint16_t[]> codes_;
  bool wide_ = false;
  // Codes 0..15 are the colours, 16.. the mixtures: their keys and their colours.
  std::unique_ptr<uint32_t[]> keys_, rgb_;
  int mixtures_ = 16;  // codes in use
  int coloured_ = 0;   // codes whose rgb_ is that of colours_
  PictureColours colours_{};
  // An open-addressed table from key to code (kEmpty: a free slot), 2^slot_bits_ slots of the
  // room for 2^max_slot_bits_ in use, at least twice as many as the mixtures, so that a look-up
  // finds its slot in a step or two.
  static constexpr uint32_t kEmpty = 0xFFFFFFFFu;
  static constexpr int kFirstSlotBits = 9;
  int slot_bits_ = 0, max_slot_bits_ = 0;
  std::unique_ptr<uint32_t[]> slot_keys_;
  std::unique_ptr<uint16_t[]> slot_codes_;
};

}  // namespace pixels
