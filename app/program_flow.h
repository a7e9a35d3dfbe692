// The spine of a run: start-up lines, the title wait and the two ways the program ends.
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

// The preparation order and the main sequence: the program's entry.
[[noreturn]] void VeqMain();

void StartUp();
void FlushKeyboard();
[[noreturn]] void QuitProgram();
[[noreturn]] void FinishApplication();
