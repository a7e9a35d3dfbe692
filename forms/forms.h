// The seven application forms; none of them returns.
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
