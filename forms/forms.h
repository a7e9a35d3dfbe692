// The application forms: the form of a position runs through its three pages and writes the
// report, then returns; the position menu that started it ends the program.
//
// Layer: the forms (forms/, library veq_forms), on the field input, the mouse and the screen;
// the program (app/) above runs them.
#pragma once

#include <cstdint>

#include "platform/short_string.h"

// The form of a position, 1 (ANSi Artist) to 7 (Dist. Site): the mouse handling shut down, the
// record cleared, the three pages asked and the report written. A report that cannot be written
// ends the program with its error number instead.
void RunForm(uint8_t position);

void GlowPrompt(int16_t col, int16_t row, const String& text);
