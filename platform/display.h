// What the VGA shows, as one snapshot every host takes: the text cells, the attribute palette
// and the DAC with the 16 attribute colours they give, the font plane, the cursor's cell and
// shape, the character height and the display frame (which decides the blink phases). Hosts
// read the display through this, never the BIOS data area's bytes themselves.
#pragma once

#include <cstdint>

namespace pc {

// The cursor of display page 0 as the video BIOS keeps it: its cell from 0, its shape in scan
// lines (hidden where the start line lies below the end line or has bit 5 set).
struct TextCursor {
  uint8_t Column, Row;
  uint8_t StartLine, EndLine;
};

struct Display {
  const uint8_t* Text;   // kTextBytes: a code page 437 character, then its attribute, per cell
  const uint8_t* Font;   // plane 2: code k, scan line s at byte k * 32 + s
  const uint8_t* Dac;    // 256 colours x red, green, blue, 6 bits each
  uint8_t Palette[16];   // attribute colour -> DAC entry
  uint32_t Colours[16];  // the attribute colours through the palette and the DAC, as 0xRRGGBB
  TextCursor Cursor;
  uint8_t CharHeight;    // scan lines per character
  uint64_t FrameNumber;  // the display frame now
};

TextCursor CurrentCursor();
// Whether a cursor of this shape shows at all: not where bit 5 of its start line is set, nor
// where its start line lies below its end line.
constexpr bool CursorShapeShown(uint8_t start_line, uint8_t end_line) {
  return !(start_line & 0x20) && (start_line & 0x1F) <= (end_line & 0x1F);
}
// The snapshot now; its pointers look into the machine and stay valid while it runs.
Display CurrentDisplay();

}  // namespace pc
