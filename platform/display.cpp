/*
 * Gathers the display state into one value: text, font and DAC go in as pointers that follow later
 * changes, while palette, colours, cursor, character height and frame number are copied at the
 * call.
 */
#include "platform/display.h"

#include "platform/bios_data_area.h"
#include "platform/clock.h"
#include "platform/memory.h"
#include "platform/vga.h"

namespace pc {

TextCursor CurrentCursor() {
  return {bda::Byte(bda::kCursorColumn), bda::Byte(bda::kCursorRow),
          bda::Byte(bda::kCursorStartLine), bda::Byte(bda::kCursorEndLine)};
}

Display CurrentDisplay() {
  Display d{};
  d.Text = TextMemory();
  d.Font = FontPlane();
  d.Dac = DacColours();
  for (int i = 0; i < 16; ++i) {
    d.Palette[i] = AttributePaletteEntry(i);
    d.Colours[i] = AttributeColourRgb(i);
  }
  d.Cursor = CurrentCursor();
  d.CharHeight = bda::Byte(bda::kCharHeight);
  d.FrameNumber = FrameNumber();
  return d;
}

}  // namespace pc
