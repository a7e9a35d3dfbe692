/*
 * Turns a display snapshot into 32-bit pixels and tells whether a later snapshot would look
 * different. DrawFrame resolves the sixteen colours once, paints the cells row by row and lays the
 * cursor over them last. CopySources and SameSources keep and compare the inputs of such a
 * drawing; the frame number is not among them, so a caller must follow the blink phase separately,
 * using DrawFrame's result.
 */
#include "hosts/pixels/frame.h"

#include <algorithm>
#include <cstring>

#include "platform/clock.h"
#include "platform/display.h"
#include "platform/memory.h"
#include "platform/vga.h"

namespace pixels {

CursorLines CursorScanLines(uint8_t start, uint8_t end, uint8_t char_height) {
  // A character height of zero counts as the full 16 lines.
  int height = char_height ? char_height : kCellHeight;
  if (!pc::CursorShapeShown(start, end)) return {false, 0, 0};
  int first = start & 0x1F, last = end & 0x1F;
  // The BIOS sets cursors in the shapes of the 8-line character box; on taller characters the
  // VGA BIOS stretches them, keeping an underline on the two lines above the cell's last one.
  if (height > 8 && first < 8 && last < 8) {
    // On 16 lines, 6..7 becomes 13..14, while 0..3 scales to 0..7: the end is scaled as the line
    // after it, less one, so that the last stretched line is covered whole.
    bool underline = last == 7;
    first = underline && first == 6 ? height - 3 : first * height / 8;
    last = underline ? height - 2 : (last + 1) * height / 8 - 1;
  }
  // A taller character box can put the start below the 16 lines drawn; an end beyond them is only
  // cut off.
  if (first >= kCellHeight) return {false, 0, 0};
  return {true, first, std::min(last, kCellHeight - 1)};
}

uint32_t DacRgb(const uint8_t* dac, int index) {
  return 0xFF000000u | pc::DacEntryRgb(dac, index);
}

bool DrawFrame(const pc::Display& frame, uint32_t* pixels) {
  uint32_t colour[16];
  // Two lookups: the attribute's colour number picks a palette entry, and that entry picks the DAC
  // colour.
  for (int i = 0; i < 16; ++i) colour[i] = DacRgb(frame.Dac, frame.Palette[i]);
  // Frames 0 to 15 show blinking text, 16 to 31 hide it, and so on.
  const bool text_shown = (frame.FrameNumber / kTextBlinkFrames) % 2 == 0;
  bool blinks = false;

  for (int row = 0; row < kRows; ++row) {
    const uint8_t* cells = frame.Text + row * kColumns * 2;
    uint32_t* row_pixels = pixels + row * kCellHeight * kFrameWidth;
    for (int column = 0; column < kColumns; ++column) {
      const uint8_t code = cells[column * 2];
      const uint8_t attr = cells[column * 2 + 1];
      // Attribute bit 7 blinks: in the off phase the character takes its background colour.
      const uint32_t bg = colour[(attr >> 4) & 7];
      uint32_t fg = colour[attr & 15];
      if (attr & 0x80) {
        blinks = true;
        if (!text_shown) fg = bg;
      }
      // Line-drawing codes C0h..DFh carry their 8th dot into the 9th column, so that frames join.
      const bool line_graphics = code >= 0xC0 && code <= 0xDF;
      // Glyphs stand 32 bytes apart in the font, though only the first 16 are drawn.
      const uint8_t* glyph = frame.Font + code * 32;
      uint32_t* out = row_pixels + column * kCellWidth;
      for (int s = 0; s < kCellHeight; ++s, out += kFrameWidth) {
        const unsigned bits = glyph[s];
        for (int x = 0; x < 8; ++x) out[x] = (bits & (0x80u >> x)) ? fg : bg;
        out[8] = line_graphics && (bits & 1) ? fg : bg;
      }
    }
  }

  const CursorLines cursor =
      CursorScanLines(frame.Cursor.StartLine, frame.Cursor.EndLine, frame.CharHeight);
  if (cursor.Visible && frame.Cursor.Column < kColumns && frame.Cursor.Row < kRows) {
    // Set in the cursor's dark phase too, or the caller would not know to draw it again when it
    // returns.
    blinks = true;
    if ((frame.FrameNumber / kCursorBlinkFrames) % 2 == 0) {
      const uint8_t attr = frame.Text[(frame.Cursor.Row * kColumns + frame.Cursor.Column) * 2 + 1];
      // Taken from the attribute, not from the cell's drawn foreground, so the cursor stays
      // visible while blinking text is hidden.
      const uint32_t fg = colour[attr & 15];
      uint32_t* out = pixels + (frame.Cursor.Row * kCellHeight + cursor.First) * kFrameWidth +
                      frame.Cursor.Column * kCellWidth;
      for (int s = cursor.First; s <= cursor.Last; ++s, out += kFrameWidth)
        std::fill(out, out + kCellWidth, fg);
    }
  }
  return blinks;
}

namespace {

// Both the copy and the comparison pack the cursor through here, so the order of the five bytes
// cannot differ between them.
void CursorBytes(const pc::Display& frame, uint8_t* bytes) {
  bytes[0] = frame.Cursor.Column;
  bytes[1] = frame.Cursor.Row;
  bytes[2] = frame.Cursor.StartLine;
  bytes[3] = frame.Cursor.EndLine;
  bytes[4] = frame.CharHeight;
}

}  // namespace

void CopySources(const pc::Display& frame, FrameSources& sources) {
  std::memcpy(sources.Text, frame.Text, sizeof sources.Text);
  std::memcpy(sources.Dac, frame.Dac, sizeof sources.Dac);
  std::memcpy(sources.Palette, frame.Palette, sizeof sources.Palette);
  std::memcpy(sources.Font, frame.Font, sizeof sources.Font);
  CursorBytes(frame, sources.Cursor);
}

bool SameSources(const pc::Display& frame, const FrameSources& sources) {
  uint8_t cursor[5];
  CursorBytes(frame, cursor);
  return std::memcmp(sources.Text, frame.Text, sizeof sources.Text) == 0 &&
         std::memcmp(sources.Dac, frame.Dac, sizeof sources.Dac) == 0 &&
         std::memcmp(sources.Palette, frame.Palette, sizeof sources.Palette) == 0 &&
         std::memcmp(sources.Font, frame.Font, sizeof sources.Font) == 0 &&
         std::memcmp(sources.Cursor, cursor, sizeof cursor) == 0;
}

}  // namespace pixels
