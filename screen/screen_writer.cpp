// The direct screen writer: text goes straight into the adapter's text memory, one 16-bit store
// per cell, with the retrace wait on a colour adapter that shows snow.
#include "screen/screen_writer.h"

#include "platform/machine.h"
#include "platform/memory.h"
#include "platform/ports.h"
#include "platform/registers.h"

VEQ_STATE VideoStateRecord VideoState;

namespace {

constexpr int kScreenCells = pc::kTextCells;

// Asks the three EGA/VGA queries in turn; the first that answers settles it.
bool EgaVgaPresent() {
  pc::Registers regs;
  regs.ax = 0x1C00;
  regs.cx = 0x0007;
  pc::Int10(regs);
  if (regs.AL() == 0x1C) return true;

  regs = {};
  regs.ax = 0x1200;
  regs.SetBL(0x32);
  pc::Int10(regs);
  if (regs.AL() == 0x12) return true;

  regs = {};
  regs.SetAH(0x12);
  regs.SetBL(0x10);
  regs.cx = 0xFFFF;
  pc::Int10(regs);
  return regs.cx != 0xFFFF;
}

// One cell on a snowing adapter: wait for the start of a horizontal retrace (or any moment of a
// vertical one) with interrupts off, then store the whole cell at once.
void StoreCellInRetrace(uint16_t offset, uint16_t cell) {
  pc::DisableInterrupts();
  WaitForRetraceWindow();
  pc::PokeW(VideoState.ScreenSegment, offset, cell);
  pc::EnableInterrupts();
}

// Writes the characters from the cell at (col, row) on. Cells follow each other linearly, so a
// text that runs past column 80 goes on at column 1 of the next row; cells that fall before
// row 1 or after row 25 are dropped, so nothing lands outside the screen's 4000 bytes.
void WriteCells(int col, int row, uint8_t attr, const uint8_t* chars, int count) {
  int cell = (row - 1) * 80 + (col - 1);
  for (int i = 0; i < count; ++i, ++cell) {
    if (cell < 0 || cell >= kScreenCells) continue;
    uint16_t offset = static_cast<uint16_t>(VideoState.ScreenOffset + cell * 2);
    uint16_t word = static_cast<uint16_t>(chars[i] | (attr << 8));
    if (VideoState.SnowCheck) {
      StoreCellInRetrace(offset, word);
    } else {
      pc::PokeW(VideoState.ScreenSegment, offset, word);
    }
  }
}

void WriteText(int col, int row, uint8_t attr, const String80& text) {
  WriteCells(col, row, attr, text.Ch, text.Len);
}

}  // namespace

void WaitForRetraceWindow() {
  for (;;) {
    const uint8_t status = pc::PortIn(pc::kInputStatusPort);
    if (status & pc::kStatusVerticalRetrace) return;
    if (!(status & pc::kStatusDisplayBlank)) break;  // the current horizontal retrace has ended
  }
  while (!(pc::PortIn(pc::kInputStatusPort) & pc::kStatusDisplayBlank)) {
  }
}

void InitScreenWriter() {
  pc::Registers regs;
  regs.SetAH(0x0F);
  pc::Int10(regs);
  if (regs.AL() == 7) {
    VideoState.AdapterSegment = pc::kMonoTextSegment;
    VideoState.SnowCheck = 0;
  } else {
    VideoState.AdapterSegment = pc::kColourTextSegment;
    VideoState.SnowCheck = EgaVgaPresent() ? 0 : 1;
  }
  VideoState.ScreenSegment = VideoState.AdapterSegment;
  VideoState.ScreenOffset = 0;
}

uint8_t MakeAttr(uint8_t fore, uint8_t back) {
  return static_cast<uint8_t>(fore | (back << 4));
}

String80 RepeatChar(uint8_t count, uint8_t ch) {
  String80 text;
  int n = count > 80 ? 1 : count;
  for (int i = 0; i < n; ++i) text.Append(ch);
  return text;
}

void WriteAt(uint8_t col, uint8_t row, uint8_t attr, const String& text) {
  WriteCells(col, row, attr, text.Ch, text.Len);
}

void WriteColored(uint8_t col, uint8_t row, uint8_t fore, uint8_t back, String80 text) {
  WriteText(col, row, MakeAttr(fore, back), text);
}

void WriteCentered(uint8_t left_col, uint8_t right_col, uint8_t row, uint8_t fore, uint8_t back,
                   String80 text) {
  int16_t width = static_cast<int16_t>(right_col - left_col + 1);
  uint8_t col = left_col;
  if (text.Len < width) col = static_cast<uint8_t>(left_col + (width - text.Len) / 2);
  WriteColored(col, row, fore, back, text);
}

void ClearBox(int16_t left, int16_t top, int16_t right, int16_t bottom, uint8_t fore,
              uint8_t back) {
  if (right > 80) right = 80;
  uint8_t attr = MakeAttr(fore, back);
  String80 blanks = RepeatChar(static_cast<uint8_t>(right - left + 1), ' ');
  for (int row = top; row <= bottom; ++row) WriteText(left, row, attr, blanks);
}

namespace {

struct FrameChars {
  uint8_t TopLeft, TopRight, BottomLeft, BottomRight, Edge, Side;
};

constexpr FrameChars kFrameStyles[5] = {
    {32, 32, 32, 32, 32, 32},        // spaces
    {218, 191, 192, 217, 196, 179},  // single line
    {201, 187, 200, 188, 205, 186},  // double line
    {214, 183, 211, 189, 196, 186},  // double sides, single top and bottom
    {213, 184, 212, 190, 205, 179},  // single sides, double top and bottom
};

FrameChars FrameFor(int16_t style) {
  if (style >= 0 && style <= 4) return kFrameStyles[style];
  uint8_t c = static_cast<uint8_t>(style);
  return {c, c, c, c, c, c};
}

void WriteOne(int col, int row, uint8_t attr, uint8_t ch) {
  WriteCells(col, row, attr, &ch, 1);
}

}  // namespace

void DrawBox(int16_t left, int16_t top, int16_t right, int16_t bottom, uint8_t fore, uint8_t back,
             int16_t style) {
  FrameChars frame = FrameFor(style);
  uint8_t attr = MakeAttr(fore, back);
  String80 edge = RepeatChar(static_cast<uint8_t>(right - left - 1), frame.Edge);
  WriteOne(left, top, attr, frame.TopLeft);
  WriteText(left + 1, top, attr, edge);
  WriteOne(right, top, attr, frame.TopRight);
  for (int row = top + 1; row <= bottom - 1; ++row) {
    WriteOne(left, row, attr, frame.Side);
    WriteOne(right, row, attr, frame.Side);
  }
  WriteOne(left, bottom, attr, frame.BottomLeft);
  WriteText(left + 1, bottom, attr, edge);
  WriteOne(right, bottom, attr, frame.BottomRight);
}

void DrawFilledBox(int16_t left, int16_t top, int16_t right, int16_t bottom, uint8_t fore,
                   uint8_t back, int16_t style) {
  DrawBox(left, top, right, bottom, fore, back, style);
  ClearBox(static_cast<int16_t>(left + 1), static_cast<int16_t>(top + 1),
           static_cast<int16_t>(right - 1), static_cast<int16_t>(bottom - 1), fore, back);
}
