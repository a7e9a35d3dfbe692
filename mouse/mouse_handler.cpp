// The link to the mouse driver: start-up, the event handler with its 16-slot queue, and the
// counted pointer, drawn either as an inverted cell or as the glyph arrow.
#include "mouse/mouse_handler.h"

#include "mouse/glyph_pointer.h"
#include "platform/bios_data_area.h"
#include "platform/console.h"
#include "platform/machine.h"
#include "platform/memory.h"

VEQ_STATE MouseStateRecord MouseState;

namespace {

constexpr uint16_t kQueueSlots = 16;
constexpr uint16_t kMovement = 0x0001;
constexpr uint16_t kAllConditions = 0x007F;

MouseStateRecord& S() {
  return MouseState;
}

uint16_t NextSlot(uint16_t index) {
  return static_cast<uint16_t>((index + 1) % kQueueSlots);
}

uint8_t ShiftFlags() {
  return pc::bda::Byte(pc::bda::kShiftFlags);
}

uint16_t ResetDriver() {
  pc::Registers regs;
  regs.ax = 0x0000;
  pc::Int33(regs);
  return regs.ax;
}

// An EGA or VGA with its display: the display-combination query first, the EGA-information
// query when that one is not answered.
bool EgaVgaDisplay() {
  pc::Registers regs;
  regs.ax = 0x1A00;
  pc::Int10(regs);
  if (regs.AL() == 0x1A && (regs.BL() == 7 || regs.BL() == 8)) return true;
  regs = pc::Registers{};
  regs.SetAH(0x12);
  regs.SetBL(0x10);
  pc::Int10(regs);
  return regs.BL() != 0x10;
}

void ReadGeometry() {
  uint8_t rows_byte = pc::bda::Byte(pc::bda::kRowsMinusOne);
  if (rows_byte == 0) {
    S().TextRows = pc::kTextRows;
    S().TextColumns = pc::kTextColumns;
    S().CharHeight = 8;
    return;
  }
  S().TextRows = static_cast<uint16_t>(rows_byte + 1);
  S().TextColumns = pc::PeekW(pc::kBiosDataSegment, pc::bda::kColumns) & 0xFF;
  S().CharHeight = pc::bda::Byte(pc::bda::kCharHeight);
  // A BIOS that keeps a rows byte but no character height: take the 8 lines of the adapters
  // that keep neither, so that rows can still be counted.
  if (S().CharHeight == 0) S().CharHeight = 8;
}

void DrawPointer() {
  if (S().GraphicPointer) {
    DrawGraphicPointer();
  } else {
    S().SavedAttr = ReadCellAttr(S().PointerCol, S().PointerRow);
    uint8_t a = S().SavedAttr & 0xF7;
    S().PointerAttr = static_cast<uint8_t>((a << 4) | (a >> 4));
    WriteCellAttr(S().PointerCol, S().PointerRow, S().PointerAttr);
  }
  S().DrawnCol = S().PointerCol;
  S().DrawnRow = S().PointerRow;
  S().PointerDrawn = 1;
}

void ErasePointer() {
  if (S().PointerDrawn) {
    if (S().GraphicPointer) {
      PointerBlock(BlockRestore);
    } else {
      WriteCellAttr(S().DrawnCol, S().DrawnRow, S().SavedAttr);
    }
  }
  S().PointerDrawn = 0;
}

}  // namespace

uint8_t ReadCellAttr(uint16_t col, uint16_t row) {
  auto offset = static_cast<uint16_t>(col * 2 + row * S().TextColumns * 2 + 1);
  return pc::PeekB(S().MouseScreenSegment, offset);
}

void WriteCellAttr(uint16_t col, uint16_t row, uint8_t attr) {
  auto offset = static_cast<uint16_t>(col * 2 + row * S().TextColumns * 2 + 1);
  pc::PokeB(S().MouseScreenSegment, offset, attr);
}

void MouseStart() {
  S().MousePresent = static_cast<uint8_t>(ResetDriver() & 0xFF);
  if (!S().MousePresent) return;
  ++S().BusyCount;

  pc::Registers regs;
  regs.SetAH(0x0F);
  pc::Int10(regs);
  S().MouseScreenSegment = regs.AL() == 7 ? pc::kMonoTextSegment : pc::kColourTextSegment;

  ReadGeometry();

  regs = pc::Registers{};
  regs.ax = 0x2B01;
  regs.cx = 0x4445;
  regs.dx = 0x5351;
  pc::Int21(regs);
  if (regs.AL() != 0xFF) S().MultitaskerPresent = 1;

  // The glyph arrow needs a colour EGA or VGA of its own (not shared with a multitasker) and
  // room for three cell rows in its 72 pixel lines.
  S().GraphicPointer = S().MouseScreenSegment != pc::kMonoTextSegment &&
                       S().MultitaskerPresent == 0 && S().CharHeight <= 24 && EgaVgaDisplay();

  if (S().GraphicPointer) {
    // A reset made in graphics mode 6 leaves the driver counting single pixels.
    S().SavedModeByte = pc::bda::Byte(pc::bda::kVideoMode);
    pc::bda::SetByte(pc::bda::kVideoMode, 6);
    ResetDriver();
    pc::bda::SetByte(pc::bda::kVideoMode, S().SavedModeByte);
  }

  S().MaxX = static_cast<uint16_t>(S().TextColumns * 8 - 1);
  S().MaxY = static_cast<uint16_t>(S().TextRows * S().CharHeight - 1);

  regs = pc::Registers{};
  regs.ax = 0x0007;
  regs.cx = 0;
  regs.dx = S().MaxX;
  pc::Int33(regs);
  regs = pc::Registers{};
  regs.ax = 0x0008;
  regs.cx = 0;
  regs.dx = S().MaxY;
  pc::Int33(regs);

  regs = pc::Registers{};
  regs.ax = 0x000C;
  regs.cx = kAllConditions;
  regs.proc = &MouseEventHandler;
  pc::Int33(regs);

  S().PointerCol = S().PointerRow = 0;
  S().PointerX = S().PointerY = 0;
  regs = pc::Registers{};
  regs.ax = 0x0004;
  regs.cx = 0;
  regs.dx = 0;
  pc::Int33(regs);

  ShowPointer();
  --S().BusyCount;
}

void MouseEventHandler(pc::Registers& regs) {
  uint16_t conditions = regs.ax;
  if (S().BusyCount == 0) {
    S().PointerX = regs.cx;
    S().PointerY = regs.dx;
    S().PointerCol = static_cast<uint16_t>(S().PointerX >> 3);
    S().PointerRow = S().CharHeight ? static_cast<uint16_t>(S().PointerY / S().CharHeight) : 0;
    if (conditions & kMovement) {
      ErasePointer();
      if (S().HideCount == 0) DrawPointer();
    }
  }
  auto bits = static_cast<uint16_t>(conditions & ~kMovement);
  if (bits == 0) return;
  if (NextSlot(S().QueueHead) == S().QueueTail) {
    pc::Sound(1760);
    pc::Delay(10);
    pc::NoSound();
    return;
  }
  MouseEvent& slot = S().EventQueue[S().QueueHead];
  slot.EventBits = bits;
  slot.Column = S().PointerCol;
  slot.Row = S().PointerRow;
  slot.ShiftState = ShiftFlags();
  S().QueueHead = NextSlot(S().QueueHead);
}

void GetMouseEvent(MouseEvent& event) {
  if (!S().MousePresent) return;
  if (S().QueueHead == S().QueueTail) {
    event.Column = S().PointerCol;
    event.Row = S().PointerRow;
    event.EventBits = 0;
    event.ShiftState = ShiftFlags();
    return;
  }
  event = S().EventQueue[S().QueueTail];
  S().QueueTail = NextSlot(S().QueueTail);
}

void HidePointer() {
  if (!S().MousePresent) return;
  ++S().BusyCount;
  ++S().HideCount;
  ErasePointer();
  --S().BusyCount;
}

void ShowPointer() {
  if (!S().MousePresent) return;
  ++S().BusyCount;
  if (S().HideCount != 0) {
    --S().HideCount;
    if (S().HideCount == 0) DrawPointer();
  }
  --S().BusyCount;
}

void MouseShutdown() {
  if (!S().MousePresent) return;
  HidePointer();
  ResetDriver();
}

// Taking the pointer off before the writes and drawing it after them saves the new cells under
// it, whether the writes cover the whole block (an image copy) or only part of it.
void BeginRedrawUnderPointer() {
  HidePointer();
}

void EndRedrawUnderPointer() {
  ShowPointer();
}
