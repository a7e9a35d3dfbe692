// Fades the whole display out to black and in to the saved palette through the VGA's DAC.
#pragma once

#include <cstdint>

struct Palette {
  uint8_t Rgb[768];  // 256 colours x red, green, blue (0..63)
};

extern Palette SavedPalette;
extern Palette WorkingPalette;

void SavePalette();
void FadeOut();
void FadeIn();
