// The text cursor through the video BIOS: position, shape, and the three shapes in use.
#include "input/cursor.h"

#include "platform/console.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "platform/registers.h"
#include "screen/screen_writer.h"

// Reads and sets the text cursor for the field editor, which saves position and shape with
// GetCursor and later restores them through PlaceCursor and SetCursorShape. Columns and rows count
// from 1. CursorStart must run before ScreenRows is used to place fields or messages.
VEQ_STATE uint8_t ScreenRows;

namespace {

bool Monochrome() {
  return VideoState.AdapterSegment == pc::kMonoTextSegment;
}

}  // namespace

void CursorStart() {
  ScreenRows = static_cast<uint8_t>(pc::WindowBottom() + 1);
}

void PlaceCursor(uint8_t col, uint8_t row) {
  if (col < 1 || col > 80 || row < 1 || row > 25) return;
  pc::GotoXY(col, row);
}

void GetCursor(uint8_t& col, uint8_t& row, uint8_t& start_line, uint8_t& end_line) {
  pc::Registers regs;
  regs.SetAH(0x0F);
  pc::Int10(regs);
  uint8_t page = regs.BH();

  regs = {};
  regs.SetAH(0x03);
  // Function 03h reports per display page, so the active page from function 0Fh goes in BH.
  regs.SetBH(page);
  pc::Int10(regs);
  col = static_cast<uint8_t>(regs.DL() + 1);
  row = static_cast<uint8_t>(regs.DH() + 1);
  start_line = regs.CH() & 0x0F;
  end_line = regs.CL() & 0x0F;
}

void SetCursorShape(uint8_t start_line, uint8_t end_line) {
  pc::Registers regs;
  regs.SetAH(0x01);
  regs.SetCH(start_line);
  regs.SetCL(end_line);
  pc::Int10(regs);
}

void CursorHalf() {
  if (Monochrome()) {
    SetCursorShape(8, 13);
  } else {
    SetCursorShape(4, 7);
  }
}

void CursorUnderline() {
  if (Monochrome()) {
    SetCursorShape(12, 13);
  } else {
    SetCursorShape(6, 7);
  }
}

void CursorOff() {
  // A start line past the end line hides the cursor.
  SetCursorShape(14, 0);
}
