// The virtual PC's text screen drawn on a terminal: each frame, only the difference between what
// the terminal shows and what the frame holds is written, as few bytes as it takes.
//
// Cells are code page 437 glyphs as Unicode (codes 0-31 and 127 as their pictures), or as raw
// code page 437 bytes for the terminals of boards; colours the
// attribute colours through the DAC as 24-bit colour, the nearest of the 256 colours, the
// nearest of the 16 standard colours, or the terminal's palette entries 0..15 set to the DAC's
// colours. The 80 x 25 screen stands centred in a larger terminal, on the VGA's black; a
// terminal of 80 columns and 20 to 24 rows shows it through a view as tall as the terminal
// (RowView chooses its rows); a smaller one shows a message of the size needed instead.
#pragma once

#include <cstdint>
#include <string>

#include "hosts/terminal/row_view.h"
#include "platform/memory.h"

namespace terminal {

constexpr int kScreenColumns = pc::kTextColumns, kScreenRows = pc::kTextRows;
// The fewest terminal rows the screen is shown in (through a view).
constexpr int kMinimumRows = 20;
// The most of a terminal's size taken: a larger one (a caller's pty size or telnet window size
// may say 65535 x 65535) is drawn in as if it were this large, the screen at its centre and the
// rest erased.
constexpr int kMostColumns = 1024, kMostRows = 512;

enum class ColourDepth : uint8_t { Direct, Palette256, Ansi16 };
// DECSCUSR (xterm and most others), or the Linux console's own cursor sizes.
enum class CursorDialect : uint8_t { Decscusr, LinuxConsole };

struct Capabilities {
  ColourDepth Colours = ColourDepth::Direct;
  CursorDialect Cursor = CursorDialect::Decscusr;
  bool SynchronizedUpdate = false;
  // Cells drawn in the terminal's palette entries 0..15, which are set to the DAC's colours
  // (OSC 4, or the Linux console's own ESC ] P): a fade redefines 16 colours instead of drawing
  // the screen again. In any depth, where the terminal answers a palette query.
  bool Palette = false;
  // The cursor drawn in the colour of its cell's foreground, as the PC draws it (OSC 12).
  bool CursorColour = false;
  // Glyphs as raw code page 437 bytes (pc::Cp437Byte), as the terminals of boards read them,
  // instead of their Unicode characters in UTF-8.
  bool Cp437 = false;
};

// One picture of the virtual PC's screen.
struct Frame {
  uint8_t Text[kScreenColumns * kScreenRows * 2];  // character, attribute per cell
  uint32_t Colours[16];                            // attribute colours as 0xRRGGBB
  uint8_t CursorColumn, CursorRow;                 // BIOS cursor of page 0, from 0
  uint8_t CursorStart, CursorEnd;                  // its scan lines
};

// The frame as the machine's display holds it now.
void CaptureFrame(Frame& frame);

enum class CursorKind : uint8_t { Hidden, Underline, Block };
// How the terminal shows the BIOS cursor: hidden when its start line lies below its end line
// (or bit 5 of the start line is set) or when it stands off the screen; an underline for a
// shape of one or two lines, else a block.
CursorKind CursorKindOf(const Frame& frame);

// The nearest colour of the 256-colour palette's fixed part (cube and grey ramp, 16..255).
int Nearest256(uint32_t rgb);
// The nearest of the VGA's 16 standard colours, as a PC colour 0..15: in 16 colours the DAC's
// colours (a fade's levels among them) are drawn through it.
int Nearest16(uint32_t rgb);

class Renderer {
 public:
  Renderer();
  void Configure(const Capabilities& caps);
  const Capabilities& Caps() const { return caps_; }
  // The terminal's size (up to kMostColumns x kMostRows); the next frame is drawn in full.
  void Resize(int columns, int rows);
  // The terminal shows something unknown (after a resume): the next frame is drawn in full.
  void Invalidate();
  // Appends to out what brings the terminal from what it shows to this frame; nothing when it
  // already shows it.
  void Render(const Frame& frame, std::string& out);

  bool TooSmall() const { return columns_ < kScreenColumns || rows_ < kMinimumRows; }
  // Terminal cell (from 0) of the screen's top-left cell; in a view of fewer rows than the
  // screen's, the row lies above the terminal (minus the view's first screen row).
  int OriginColumn() const { return TooSmall() ? 0 : (columns_ - kScreenColumns) / 2; }
  int OriginRow() const {
    return TooSmall() ? 0 : rows_ >= kScreenRows ? (rows_ - kScreenRows) / 2 : -top_;
  }
  // The screen rows shown: from ViewTop(), ViewRows() of them.
  int ViewTop() const { return top_; }
  int ViewRows() const { return rows_ < kScreenRows ? rows_ : kScreenRows; }

 private:
  struct Shown {
    uint8_t Glyph;
    bool Blink;
    bool Valid;
    uint32_t Fg, Bg;
  };
  struct Pen {
    uint32_t Fg, Bg;
    bool Blink;
    bool Valid;  // false: the terminal's default colours
  };

  struct Move {
    char Bytes[24];
    int Length;
  };

  // The screen (not the size notice); true when the change is quiet: no more than one run of
  // cells written from where the terminal's cursor stands (or the cell left of it), as a line
  // editor writes, which needs neither the cursor hidden nor the frame held back meanwhile.
  bool DrawScreen(const Frame& frame, std::string& out);
  // The colour codes the attribute colours are drawn with in this mode.
  void MapColours(const Frame& frame, uint32_t colours[16]) const;
  // Fills changed_ with the cells of the view that differ from what the terminal shows.
  int FindChanges(const Frame& frame, const uint32_t colours[16]);
  bool QuietChange(int count) const;
  void DrawChanges(const Frame& frame, const uint32_t colours[16], int count, std::string& out);
  // Writes the unchanged cells between the cursor and cell (x, y) of index again when that costs
  // no more than a move; true when it did.
  bool Bridge(int index, int x, int y, std::string& out);
  void RenderMessage(std::string& out);
  // Brings the view to its new first row: the terminal scrolls, the rows that come in are drawn.
  void Scroll(int top, std::string& out);
  // The cells around the screen in the VGA's black (colour 0 of the frame's colours).
  void Margins(uint32_t colour, std::string& out);
  void MoveTo(int column, int row, std::string& out);
  Move MoveBytes(int column, int row) const;
  int MoveCost(int column, int row) const;
  void AppendMove(int column, int row, std::string& out) const;
  void SetPen(uint32_t fg, uint32_t bg, bool blink, bool blank, std::string& out);
  void AppendColour(uint32_t code, bool background, std::string& out) const;
  void WriteCell(int index, uint8_t glyph, uint32_t fg, uint32_t bg, bool blink, std::string& out);
  void Cursor(const Frame& frame, std::string& out);
  void CursorColourOf(const Frame& frame, std::string& out);
  bool LinuxConsole() const { return caps_.Cursor == CursorDialect::LinuxConsole; }
  // Sets the palette entries whose colour the frame changes.
  void SetPalette(const Frame& frame, std::string& out);

  Capabilities caps_;
  int columns_ = kScreenColumns, rows_ = kScreenRows;
  bool full_ = true;
  bool message_shown_ = false;
  RowView view_;
  int top_ = 0;                          // the first screen row the terminal shows
  bool margin_drawn_[kScreenRows] = {};  // by row of the view
  bool margin_known_ = false;
  uint32_t margin_colour_ = 0;
  Shown shown_[kScreenColumns * kScreenRows];
  Pen pen_{};
  bool cursor_known_ = false;
  int cursor_x_ = 0, cursor_y_ = 0;  // terminal cell of the terminal's cursor
  bool visible_known_ = false, visible_ = false;
  bool kind_known_ = false;
  CursorKind kind_ = CursorKind::Hidden;
  bool palette_known_ = false;
  uint32_t palette_[16] = {};  // the colours set in the terminal's palette, by PC colour
  bool cursor_colour_known_ = false;
  uint32_t cursor_colour_ = 0;
  int changed_[kScreenColumns * kScreenRows];  // cell indices, by FindChanges
};

}  // namespace terminal
