// The link to the mouse driver: the event handler, the 16-slot event queue and the counted
// pointer (an inverted cell, or the glyph arrow of the glyph pointer).
//
// Layer: the mouse (mouse/, library veq_mouse), on the virtual PC alone.
#pragma once

#include <cstdint>

#include "platform/registers.h"

#pragma pack(push, 1)
struct MouseEvent {
  uint16_t EventBits;  // driver condition bits without bit 0; 0 = no event
  uint16_t Column;     // from 0
  uint16_t Row;        // from 0
  uint8_t ShiftState;  // BIOS flags byte 0040:0017
};
#pragma pack(pop)
static_assert(sizeof(MouseEvent) == 7);

struct MouseStateRecord {
  uint8_t MousePresent;
  uint16_t HideCount;
  uint16_t QueueHead, QueueTail;
  uint16_t BusyCount;
  uint8_t PointerDrawn;
  uint8_t GraphicPointer;
  uint8_t MultitaskerPresent;
  uint16_t PointerCol, PointerRow;
  uint16_t PointerX, PointerY;
  uint16_t TextColumns, TextRows, CharHeight;
  uint16_t MouseScreenSegment;
  uint16_t MaxX, MaxY;
  uint8_t SavedModeByte;
  uint16_t DrawnCol, DrawnRow;
  uint8_t SavedAttr;
  uint8_t PointerAttr;
  MouseEvent EventQueue[16];
};
extern MouseStateRecord MouseState;

// True once a driver answered MouseStart.
inline bool MousePresent() {
  return MouseState.MousePresent != 0;
}

void MouseStart();
void GetMouseEvent(MouseEvent& event);
void HidePointer();
void ShowPointer();
void MouseShutdown();

// The driver's event handler (function 0Ch, all seven conditions): AX = condition bits,
// CX = horizontal position, DX = vertical position. Runs at interrupt time.
void MouseEventHandler(pc::Registers& regs);

// A menu that writes under a shown pointer (an image copy, a button's edges) brackets the writes
// with these two: the pointer is taken off before them and drawn again after them, over the new
// cells, so that a later erase puts back the new cells rather than the old ones. Under a hidden
// pointer they draw nothing. The movements of the meantime still move the pointer.
void BeginRedrawUnderPointer();
void EndRedrawUnderPointer();

uint8_t ReadCellAttr(uint16_t col, uint16_t row);
void WriteCellAttr(uint16_t col, uint16_t row, uint8_t attr);
