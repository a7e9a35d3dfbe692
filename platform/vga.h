// The VGA's state as the hosts draw it: DAC colours, attribute palette, font plane 2, and the
// sequencer / graphics-controller registers that decide what the A000h window reaches.
#pragma once

#include <cstdint>

namespace pc {

// The DAC: 256 colours of red, green, blue, 6 bits each (0..63).
const uint8_t* DacColours();  // 768 bytes
// DAC entry `index` of `dac` (6 bits a component) as 0xRRGGBB of 8 bits a component, 63 as 255.
uint32_t DacEntryRgb(const uint8_t* dac, int index);
// The attribute controller's palette registers: attribute colour 0..15 -> DAC index.
uint8_t AttributePaletteEntry(int colour);
// 24-bit colour (0xRRGGBB) of attribute colour 0..15 through the attribute palette and DAC.
uint32_t AttributeColourRgb(int colour);
// Font plane 2: 64 KiB; the glyph of code k, scan line s, is byte k * 32 + s of character set 0.
const uint8_t* FontPlane();
uint8_t* MutableFontPlane();

// True while the registers map A000h to plane 2 for reading / writing.
bool Plane2MappedForRead();
bool Plane2MappedForWrite();

// Register values, for tests.
uint8_t SequencerRegister(int index);
uint8_t GraphicsRegister(int index);

}  // namespace pc
