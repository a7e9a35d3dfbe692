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

uint32_t DacEntryRgb(const uint8_t* dac, int index) {
  const uint8_t* rgb = dac + (index & 0xFF) * 3;
  auto eight = [](uint8_t six) { return static_cast<uint32_t>((six & 63) * 255 / 63); };
  return (eight(rgb[0]) << 16) | (eight(rgb[1]) << 8) | eight(rgb[2]);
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
