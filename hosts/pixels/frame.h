// One picture of the VGA's colour text mode 3 as the window shows it: 720 x 400 pixels, 80 x 25
// cells of 9 x 16 dots, drawn from text memory, the attribute palette, the DAC and font plane 2.
//
// Layer: the pixels (hosts/pixels, library veq_pixels) that the window and the web page share,
// on the virtual PC alone.
#pragma once

#include <cstdint>

#include "platform/display.h"
#include "platform/memory.h"

namespace pixels {

constexpr int kColumns = pc::kTextColumns, kRows = pc::kTextRows;
constexpr int kCellWidth = 9, kCellHeight = 16;
constexpr int kFrameWidth = kColumns * kCellWidth;  // 720
constexpr int kFrameHeight = kRows * kCellHeight;   // 400
constexpr int kFramePixels = kFrameWidth * kFrameHeight;

// Frames per half period of the blink of attribute bit 7 and of the cursor.
constexpr uint64_t kTextBlinkFrames = 16;
constexpr uint64_t kCursorBlinkFrames = 8;

// A frame is drawn from the display snapshot (pc::Display): the machine's own
// (pc::CurrentDisplay), or a test's picture with pointers of its own.

// The cursor's scan lines within a cell, after the VGA BIOS's emulation of the 8-line shapes
// on taller characters. Visible is false when bit 5 of the start line is set or when the start
// line lies below the end line.
struct CursorLines {
  bool Visible;
  int First, Last;
};
CursorLines CursorScanLines(uint8_t start, uint8_t end, uint8_t char_height);

// A DAC colour of 6 bits per component as 0xFFRRGGBB.
uint32_t DacRgb(const uint8_t* dac, int index);

// Draws the frame into pixels (720 x 400, rows of 720, 0xFFRRGGBB). Returns true when something
// on it blinks (a cell with attribute bit 7 or a visible cursor), so that it must be drawn again
// when the blink phase changes.
bool DrawFrame(const pc::Display& frame, uint32_t* pixels);

// A copy of everything a frame is drawn from but the blink phase, to tell whether the picture
// has changed since it was last drawn.
struct FrameSources {
  uint8_t Text[pc::kTextBytes];
  uint8_t Dac[768];
  uint8_t Palette[16];
  uint8_t Font[256 * 32];
  uint8_t Cursor[5];
};
void CopySources(const pc::Display& frame, FrameSources& sources);
bool SameSources(const pc::Display& frame, const FrameSources& sources);

}  // namespace pixels
