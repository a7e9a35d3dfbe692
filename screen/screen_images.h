// The seven stored full-screen pictures and the copy that shows one.
#pragma once

#include <cstdint>

#include "platform/memory.h"

// 25 rows x 80 cells, each a code page 437 character then its attribute; 4000 bytes.
struct ScreenImage {
  uint8_t Cells[pc::kTextBytes];
};

extern const ScreenImage TitleScreen;
extern const ScreenImage MainMenuScreen;
extern const ScreenImage PositionMenuScreen;
extern const ScreenImage FormScreen;
extern const ScreenImage ThanksScreen;
extern const ScreenImage BoardScreen;
extern const ScreenImage AboutScreen;

// Copies the image to offset 0 of the colour text memory, unchanged.
void ShowScreen(const ScreenImage& image);
