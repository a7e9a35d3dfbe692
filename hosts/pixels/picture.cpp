#include "hosts/pixels/picture.h"

#include <algorithm>
#include <cstring>

namespace pixels {

void CellMask::Clear() {
  std::memset(Cell, 0, sizeof Cell);
  Any = false;
}

void CellMask::Add(const CellMask& other) {
  if (!other.Any) return;
  for (int i = 0; i < kCells; ++i) Cell[i] = Cell[i] || other.Cell[i];
  Any = true;
}

namespace {

// The dots of one cell: glyph dots in the foreground, the rest in the background, the ninth
// column repeating the eighth for the line-drawing codes C0h..DFh; then the cursor's lines.
void DrawCell(const pc::Display& frame, int cell, bool text_shown, bool cursor, int cursor_first,
              int cursor_last, IndexedPicture& picture) {
  const uint8_t code = frame.Text[cell * 2];
  const uint8_t attr = frame.Text[cell * 2 + 1];
  const uint8_t bg = (attr >> 4) & 7;
  const uint8_t fg = (attr & 0x80) && !text_shown ? bg : attr & 15;
  const bool line_graphics = code >= 0xC0 && code <= 0xDF;
  const uint8_t* glyph = frame.Font + code * 32;
  uint8_t* out =
      picture.Dots + (cell / kColumns) * kCellHeight * kFrameWidth + (cell % kColumns) * kCellWidth;
  for (int s = 0; s < kCellHeight; ++s, out += kFrameWidth) {
    if (cursor && s >= cursor_first && s <= cursor_last) {
      std::memset(out, attr & 15, kCellWidth);
      continue;
    }
    const unsigned bits = glyph[s];
    for (int x = 0; x < 8; ++x) out[x] = (bits & (0x80u >> x)) ? fg : bg;
    out[8] = line_graphics && (bits & 1) ? fg : bg;
  }
}

}  // namespace

bool UpdatePicture(const pc::Display& frame, IndexedPicture& picture, PictureSources& sources,
                   CellMask& changed) {
  changed.Clear();
  const bool text_shown = (frame.FrameNumber / kTextBlinkFrames) % 2 == 0;
  const CursorLines lines =
      CursorScanLines(frame.Cursor.StartLine, frame.Cursor.EndLine, frame.CharHeight);
  const bool cursor_on_screen =
      lines.Visible && frame.Cursor.Column < kColumns && frame.Cursor.Row < kRows;
  const bool cursor_drawn = cursor_on_screen && (frame.FrameNumber / kCursorBlinkFrames) % 2 == 0;
  const int cursor_cell = frame.Cursor.Row * kColumns + frame.Cursor.Column;

  bool glyph_changed[256];
  for (int code = 0; code < 256; ++code)
    glyph_changed[code] = !sources.Valid || std::memcmp(frame.Font + code * 32,
                                                        sources.Font + code * 32, kCellHeight) != 0;
  const bool blink_turned = !sources.Valid || sources.TextShown != text_shown;
  const bool cursor_moved =
      !sources.Valid || sources.CursorDrawn != cursor_drawn ||
      (cursor_drawn && (sources.CursorCell != cursor_cell || sources.CursorFirst != lines.First ||
                        sources.CursorLast != lines.Last));
  bool blinks = cursor_on_screen;
  for (int cell = 0; cell < kCells; ++cell) {
    const uint8_t code = frame.Text[cell * 2], attr = frame.Text[cell * 2 + 1];
    blinks = blinks || (attr & 0x80);
    const bool redraw =
        !sources.Valid || code != sources.Text[cell * 2] || attr != sources.Text[cell * 2 + 1] ||
        glyph_changed[code] || ((attr & 0x80) && blink_turned) ||
        (cursor_moved &&
         (cell == cursor_cell || (sources.CursorDrawn && cell == sources.CursorCell)));
    if (!redraw) continue;
    DrawCell(frame, cell, text_shown, cursor_drawn && cell == cursor_cell, lines.First, lines.Last,
             picture);
    changed.Cell[cell] = true;
    changed.Any = true;
  }

  std::memcpy(sources.Text, frame.Text, sizeof sources.Text);
  std::memcpy(sources.Font, frame.Font, sizeof sources.Font);
  sources.CursorDrawn = cursor_drawn;
  sources.CursorCell = cursor_cell;
  sources.CursorFirst = lines.First;
  sources.CursorLast = lines.Last;
  sources.TextShown = text_shown;
  sources.Valid = true;
  return blinks;
}

PictureColours ColoursOf(const pc::Display& frame) {
  PictureColours colours;
  for (int i = 0; i < 16; ++i) colours.Rgb[i] = DacRgb(frame.Dac, frame.Palette[i]);
  return colours;
}

void ColourPicture(const IndexedPicture& picture, const PictureColours& colours, uint32_t* pixels) {
  for (int i = 0; i < kFramePixels; ++i) pixels[i] = colours.Rgb[picture.Dots[i]];
}

namespace {

// The taps of one axis, sharp as emulators scale pixel art: the frame enlarged with sharp dots
// to the largest whole multiple that fits, and the rest smoothed by area, each output pixel the
// mean of the enlarged dots it covers. The rest is less than twice, so a pixel covers at most
// two of them, and their share is the same as that of the frame dots they stand for: output
// pixel i covers [i, i + 1) * frame_size / n of the frame, and only the one pixel across the
// edge of two dots blends them. At a whole multiple every pixel is one dot's. (Below the
// frame's size a pixel covers more than two dots; the first two stand for them.)
template <typename Tap>
void BuildTaps(int n, int frame_size, Tap* taps) {
  for (int i = 0; i < n; ++i) {
    // In 1/n of a frame dot.
    const long start = static_cast<long>(i) * frame_size, end = start + frame_size;
    const long first = start / n, edge = (first + 1) * n;
    const long share = end > edge ? ((end - edge) * 256 + frame_size / 2) / frame_size : 0;
    Tap& t = taps[i];
    t.First = static_cast<uint16_t>(first);
    t.Second = static_cast<uint16_t>(std::min<long>(first + 1, frame_size - 1));
    t.Weight = t.First == t.Second ? 0 : static_cast<uint16_t>(std::min(share, 255L));
    if (t.Weight == 0) t.Second = t.First;
  }
}

}  // namespace

void PictureScaler::SetSize(int w, int h) {
  if (w == w_ && h == h_) return;
  w_ = std::clamp(w, 0, kMaxScaledSize);
  h_ = std::clamp(h, 0, kMaxScaledSize);
  BuildTaps(w_, kFrameWidth, columns_);
  BuildTaps(h_, kFrameHeight, rows_);
  std::fill(row_from_, row_from_ + kRows, -1);
  std::fill(row_to_, row_to_ + kRows, -1);
  for (int y = 0; y < h_; ++y)
    for (int dot : {rows_[y].First, rows_[y].Second}) {
      const int row = dot / kCellHeight;
      if (row_from_[row] < 0) row_from_[row] = y;
      row_to_[row] = y;
    }
}

bool PictureScaler::ChangedRows(const CellMask& mask, int& first, int& last) const {
  first = h_;
  last = -1;
  if (!mask.Any) return false;
  for (int row = 0; row < kRows; ++row) {
    const bool* cells = mask.Cell + row * kColumns;
    if (row_from_[row] < 0 || std::find(cells, cells + kColumns, true) == cells + kColumns)
      continue;
    first = std::min(first, row_from_[row]);
    last = std::max(last, row_to_[row]);
  }
  return last >= first;
}

void PictureScaler::ScaleRows(const IndexedPicture& picture, const PictureColours& colours,
                              int first, int last, uint32_t* out, int pitch) const {
  const Tap* columns = columns_;
  for (int y = std::max(first, 0); y <= last && y < h_; ++y, out += pitch) {
    const Tap& row = rows_[y];
    const uint8_t* top = picture.Dots + row.First * kFrameWidth;
    const uint8_t* bottom = picture.Dots + row.Second * kFrameWidth;
    if (row.Weight == 0) {  // the row lies on one row of dots
      for (int x = 0; x < w_; ++x) {
        const uint8_t a = top[columns[x].First], b = top[columns[x].Second];
        out[x] =
            a == b ? colours.Rgb[a] : MixColours(colours.Rgb[a], colours.Rgb[b], columns[x].Weight);
      }
      continue;
    }
    for (int x = 0; x < w_; ++x) {
      const Tap& column = columns[x];
      const uint8_t a = top[column.First], b = top[column.Second];
      const uint8_t c = bottom[column.First], d = bottom[column.Second];
      if (a == b && a == c && a == d) {
        out[x] = colours.Rgb[a];
        continue;
      }
      const uint32_t upper = MixColours(colours.Rgb[a], colours.Rgb[b], column.Weight);
      const uint32_t lower = MixColours(colours.Rgb[c], colours.Rgb[d], column.Weight);
      out[x] = MixColours(upper, lower, row.Weight);
    }
  }
}

}  // namespace pixels
