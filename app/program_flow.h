// The spine of a run: start-up lines, the title wait and the two ways the program ends.
#pragma once

#include <cstdint>

#include "mouse/mouse_handler.h"

extern uint8_t LastKey;
extern MouseEvent LastMouseEvent;

// The preparation order and the main sequence: the program's entry.
[[noreturn]] void VeqMain();

void StartUp();
void FlushKeyboard();
[[noreturn]] void QuitProgram();
[[noreturn]] void FinishApplication();
