// The window's picture kept as an indexed picture: every dot of the 720 x 400 frame holds its
// attribute colour (0..15), and the colours come from the attribute palette and the DAC only
// when the picture is shown. So a frame where only the DAC changed (a fade) costs a colour
// look-up, and a frame where a few cells changed (the cursor, a blink phase, typing) redraws
// those cells alone. Plain functions over the machine's picture sources, free of any window
// system, so that every host that draws pixels shares them.
#pragma once

#include <cstdint>

#include "hosts/pixels/frame.h"

namespace pixels {

constexpr int kCells = kColumns * kRows;

// One byte per dot: the attribute colour 0..15.
struct IndexedPicture {
  uint8_t Dots[kFramePixels];
};

// Which cells a picture update changed.
struct CellMask {
  bool Cell[kCells];
  bool Any;
  void Clear();
  void Add(const CellMask& other);
};

// What an indexed picture was drawn from; starts out matching nothing.
struct PictureSources {
  bool Valid = false;
  uint8_t Text[kCells * 2];
  uint8_t Font[256 * 32];
  bool CursorDrawn;  // the cursor's lines are in the picture
  int CursorCell;
  int CursorFirst, CursorLast;
  bool TextShown;  // the blink phase of attribute bit 7
};

// Brings the picture up to the frame, drawing again only the cells whose code, attribute,
// glyph, cursor or blink phase differ from what it was drawn from, and marks them in changed
// (which it clears first). Returns true when something on the frame blinks.
bool UpdatePicture(const pc::Display& frame, IndexedPicture& picture, PictureSources& sources,
                   CellMask& changed);

// The 16 attribute colours of the frame as 0xFFRRGGBB.
struct PictureColours {
  uint32_t Rgb[16];
  bool operator==(const PictureColours&) const = default;
};
PictureColours ColoursOf(const pc::Display& frame);

// The picture in colours, 720 x 400 (rows of 720 pixels).
void ColourPicture(const IndexedPicture& picture, const PictureColours& colours, uint32_t* pixels);

// Colours a and b (0xFFRRGGBB) mixed, b with weight w of 256, each 8-bit channel alone; a
// alone where w is 0 or both are the same.
inline uint32_t MixColours(uint32_t a, uint32_t b, uint32_t w) {
  if (w == 0 || a == b) return a;
  const uint32_t v = 256 - w;
  const uint32_t rb = (((a & 0xFF00FFu) * v + (b & 0xFF00FFu) * w) >> 8) & 0xFF00FFu;
  const uint32_t g = (((a & 0x00FF00u) * v + (b & 0x00FF00u) * w) >> 8) & 0x00FF00u;
  return 0xFF000000u | rb | g;
}

// The picture scaled to W x H output pixels ("sharp bilinear"): the frame enlarged with sharp
// dots to the largest whole multiple that fits, the rest smoothed by area, so that every dot
// keeps its width and only the pixel on the edge of two dots blends them. Built once for a size,
// up to kMaxScaledSize each way.
class PictureScaler {
 public:
  static constexpr int kMaxScaledSize = 8192;
  // Where an output row or column lies in the frame: between two dots, the second with a
  // weight of 0..255.
  struct Tap {
    uint16_t First, Second;
    uint16_t Weight;
  };
  void SetSize(int w, int h);
  int Width() const { return w_; }
  int Height() const { return h_; }
  // Output rows first..last (every pixel of them) into out, which points at row first and has
  // rows of pitch pixels.
  void ScaleRows(const IndexedPicture& picture, const PictureColours& colours, int first, int last,
                 uint32_t* out, int pitch) const;
  // The band of output rows that the cells in mask reach; false when there is none.
  bool ChangedRows(const CellMask& mask, int& first, int& last) const;
  const Tap& ColumnTap(int x) const { return columns_[x]; }
  const Tap& RowTap(int y) const { return rows_[y]; }

 private:
  int w_ = 0, h_ = 0;
  Tap columns_[kMaxScaledSize], rows_[kMaxScaledSize];
  // For each row of cells, the output rows it reaches (inclusive; -1 when none).
  int row_from_[kRows], row_to_[kRows];
};

}  // namespace pixels
