// The window's picture kept as an indexed picture: every dot of the 720 x 400 frame holds its
// attribute colour (0..15), and the colours come from the attribute palette and the DAC only
// when the picture is shown. So a frame where only the DAC changed (a fade) costs a colour
// look-up, and a frame where a few cells changed (the cursor, a blink phase, typing) redraws
// those cells alone. Plain functions over the machine's picture sources, free of any window
// system, so that every host that draws pixels shares them.
#pragma once

#include <cstdint>

#include "hosts/pixels/frame.h"

namespace window {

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
  void SetAll();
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

// The picture scaled to W x H output pixels: each output pixel is the frame first enlarged by
// whole numbers with sharp dots, then smoothed down to the output size (so no row of dots comes
// out thicker than its neighbours). Built once for a size, up to kMaxScaledSize each way.
class PictureScaler {
 public:
  static constexpr int kMaxScaledSize = 8192;
  void SetSize(int w, int h);
  int Width() const { return w_; }
  int Height() const { return h_; }
  // Output rows first..last (every pixel of them) into out, which points at row first and has
  // rows of pitch pixels.
  void ScaleRows(const IndexedPicture& picture, const PictureColours& colours, int first, int last,
                 uint32_t* out, int pitch) const;
  // The band of output rows that the cells in mask reach; false when there is none.
  bool ChangedRows(const CellMask& mask, int& first, int& last) const;

 private:
  struct Tap {
    uint16_t First, Second;  // the two frame dots the output pixel lies between
    uint16_t Weight;         // of the second, 0..256
  };
  int w_ = 0, h_ = 0;
  Tap columns_[kMaxScaledSize], rows_[kMaxScaledSize];
  // For each row of cells, the output rows it reaches (inclusive; -1 when none).
  int row_from_[kRows], row_to_[kRows];
};

}  // namespace window
