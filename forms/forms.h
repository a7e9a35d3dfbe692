// The seven application forms; none of them returns.
//
// Layer: the program (app/ with forms/, library veq_program); the forms and the menus of app/
// call each other, on the field input, the mouse and the screen.
#pragma once

#include <cstdint>

#include "platform/short_string.h"

[[noreturn]] void AnsiArtistForm();
[[noreturn]] void VgaArtistForm();
[[noreturn]] void CoderForm();
[[noreturn]] void CourierForm();
[[noreturn]] void LiteratureForm();
[[noreturn]] void MusicianForm();
[[noreturn]] void DistSiteForm();

void GlowPrompt(int16_t col, int16_t row, const String& text);
