// What the menus share: the key and the mouse event of a menu's pass, the click and the hover
// rules, and the menus' beep.
//
// Layer: the program (app/, library veq_program), on the mouse and the virtual PC.
#pragma once

#include <cstdint>

#include "mouse/mouse_handler.h"

extern uint8_t LastKey;
extern MouseEvent LastMouseEvent;

// An event of the mouse queue that is a press of the left, right or middle button alone: what
// the menus take as a click.
inline bool SinglePress(uint16_t event_bits) {
  return event_bits == 2 || event_bits == 8 || event_bits == 32;
}

// The pointer's cell on a menu's previous pass. The hover step acts only on a pass where the
// pointer stands on another cell than on the previous one, or where the event is a button
// press, so that a pointer resting over an item leaves a choice made with the keys alone.
struct PointerCell {
  uint16_t Column, Row;
  bool Known;  // false before the menu's first pass
};

// Whether this pass's hover step acts; remembers the event's cell for the next pass.
inline bool HoverActs(const MouseEvent& event, PointerCell& last) {
  bool moved = !last.Known || event.Column != last.Column || event.Row != last.Row;
  last = {event.Column, event.Row, true};
  return moved || (event.EventBits & (2 | 8 | 32)) != 0;
}

// The chirp of a key a menu does not take (Left, Right).
void MenuBeep();
