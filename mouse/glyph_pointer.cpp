// The glyph pointer: the block of up to 3 x 3 cells under the pointer shows codes 208..216,
// whose glyphs are rebuilt from the covered characters with the arrow merged in.
#include "mouse/glyph_pointer.h"

#include "mouse/mouse_handler.h"
#include "platform/bios_data_area.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "platform/ports.h"

VEQ_STATE GlyphPointerRecord GlyphPointer;

// Outline where both masks are 0, body where the OR mask is 1, the covered glyph elsewhere.
const uint32_t PointerAndMask[16] = {
    0x3FFFFFFF, 0x1FFFFFFF, 0x0FFFFFFF, 0x07FFFFFF, 0x03FFFFFF, 0x01FFFFFF, 0x00FFFFFF, 0x007FFFFF,
    0x003FFFFF, 0x007FFFFF, 0x01FFFFFF, 0x10FFFFFF, 0xB0FFFFFF, 0xF87FFFFF, 0xF87FFFFF, 0xFCFFFFFF,
};
const uint32_t PointerOrMask[16] = {
    0x00000000, 0x40000000, 0x60000000, 0x70000000, 0x78000000, 0x7C000000, 0x7E000000, 0x7F000000,
    0x7F800000, 0x7F000000, 0x7C000000, 0x46000000, 0x06000000, 0x03000000, 0x03000000, 0x00000000,
};

namespace {

constexpr uint16_t kSequencer = pc::kSequencerIndexPort, kGraphics = pc::kGraphicsIndexPort;
constexpr uint8_t kFirstPointerCode = 208;
constexpr uint16_t kGlyphStride = 32;
constexpr uint16_t kMaxScanLines = 24;
constexpr uint16_t kGlyphLineCount = sizeof GlyphPointer.GlyphLines / sizeof(uint32_t);

uint16_t CellOffset(uint16_t col, uint16_t row) {
  return static_cast<uint16_t>((row * MouseState.TextColumns + col) * 2);
}

// The scan lines per cell that the rebuild works on: all of them, as long as three cell rows
// fit the 72 pixel lines.
uint16_t ScanLines() {
  return MouseState.CharHeight < kMaxScanLines ? MouseState.CharHeight : kMaxScanLines;
}

uint8_t FontByte(uint8_t code, uint16_t line) {
  return pc::PeekB(pc::kGraphicsSegment, static_cast<uint16_t>(code * kGlyphStride + line));
}

void SetFontByte(uint8_t code, uint16_t line, uint8_t value) {
  pc::PokeB(pc::kGraphicsSegment, static_cast<uint16_t>(code * kGlyphStride + line), value);
}

// Sequencer and graphics controller set so that A000h reads plane 2.
void OpenPlane2ForReading() {
  bool flag = pc::InterruptFlag();
  pc::DisableInterrupts();
  pc::PortOutW(kSequencer, 0x0704);
  pc::PortOutW(kGraphics, 0x0204);
  pc::PortOutW(kGraphics, 0x0005);
  pc::PortOutW(kGraphics, 0x0406);
  pc::SetInterruptFlag(flag);
}

// Back to the text-mode addressing of the screen memory.
void ClosePlane2() {
  bool flag = pc::InterruptFlag();
  pc::DisableInterrupts();
  pc::PortOutW(kSequencer, 0x0302);
  pc::PortOutW(kSequencer, 0x0304);
  pc::PortOutW(kGraphics, 0x0004);
  pc::PortOutW(kGraphics, 0x1005);
  pc::PortOutW(kGraphics, pc::bda::Byte(pc::bda::kVideoMode) == 7 ? 0x0806 : 0x0E06);
  pc::SetInterruptFlag(flag);
}

void ReadCoveredGlyphs() {
  uint16_t lines = ScanLines();
  uint16_t line = 0;
  for (int i = 0; i < 3; ++i) {
    const uint8_t* chars = &GlyphPointer.SavedChars[3 * i];
    for (uint16_t s = 0; s < lines; ++s, ++line) {
      uint32_t value = GlyphPointer.GlyphLines[line] & 0xFF;
      value |= static_cast<uint32_t>(FontByte(chars[2], s)) << 8;
      value |= static_cast<uint32_t>(FontByte(chars[1], s)) << 16;
      value |= static_cast<uint32_t>(FontByte(chars[0], s)) << 24;
      GlyphPointer.GlyphLines[line] = value;
    }
  }
}

void MergeArrow() {
  uint16_t r = MouseState.PointerX % 8;
  uint16_t top = MouseState.CharHeight ? MouseState.PointerY % MouseState.CharHeight : 0;
  uint32_t fill = static_cast<uint32_t>(0xFF000000u << (8 - r));
  // The AND pass over all 16 lines, then the OR pass; lines past the 72 are left out.
  for (uint16_t t = 0; t < 16 && top + t < kGlyphLineCount; ++t) {
    GlyphPointer.GlyphLines[top + t] &= (PointerAndMask[t] >> r) | fill;
  }
  for (uint16_t t = 0; t < 16 && top + t < kGlyphLineCount; ++t) {
    GlyphPointer.GlyphLines[top + t] |= PointerOrMask[t] >> r;
  }
}

void WritePointerGlyphs() {
  uint16_t lines = ScanLines();
  uint16_t line = 0;
  for (int i = 0; i < 3; ++i) {
    auto code = static_cast<uint8_t>(kFirstPointerCode + 3 * i);
    for (uint16_t s = 0; s < lines; ++s, ++line) {
      uint32_t value = GlyphPointer.GlyphLines[line];
      SetFontByte(static_cast<uint8_t>(code + 2), s, static_cast<uint8_t>(value >> 8));
      SetFontByte(static_cast<uint8_t>(code + 1), s, static_cast<uint8_t>(value >> 16));
      SetFontByte(code, s, static_cast<uint8_t>(value >> 24));
    }
  }
}

}  // namespace

void PointerBlock(BlockMode mode) {
  uint16_t c = MouseState.PointerCol, r = MouseState.PointerRow;
  if (mode == BlockRestore) {
    c = GlyphPointer.SavedBlockCol;
    r = GlyphPointer.SavedBlockRow;
  } else if (mode == BlockSave) {
    GlyphPointer.SavedBlockCol = c;
    GlyphPointer.SavedBlockRow = r;
  }
  auto width = static_cast<uint16_t>(MouseState.TextColumns - c);
  auto height = static_cast<uint16_t>(MouseState.TextRows - r);
  if (width > 3) width = 3;
  if (height > 3) height = 3;
  for (uint16_t i = 0; i < height; ++i) {
    for (uint16_t j = 0; j < width; ++j) {
      uint16_t offset = CellOffset(static_cast<uint16_t>(c + j), static_cast<uint16_t>(r + i));
      uint8_t& saved = GlyphPointer.SavedChars[3 * i + j];
      switch (mode) {
        case BlockRestore:
          pc::PokeB(MouseState.MouseScreenSegment, offset, saved);
          break;
        case BlockDraw:
          pc::PokeB(MouseState.MouseScreenSegment, offset,
                    static_cast<uint8_t>(kFirstPointerCode + 3 * i + j));
          break;
        case BlockSave:
          saved = pc::PeekB(MouseState.MouseScreenSegment, offset);
          break;
      }
    }
  }
}

void DrawGraphicPointer() {
  PointerBlock(BlockSave);
  OpenPlane2ForReading();
  ReadCoveredGlyphs();
  MergeArrow();
  pc::PortOutW(kSequencer, 0x0402);
  WritePointerGlyphs();
  ClosePlane2();
  PointerBlock(BlockDraw);
}

void TextWithoutPointer(uint8_t* text) {
  if (!MouseState.PointerDrawn || !MouseState.GraphicPointer) return;
  const uint16_t c = GlyphPointer.SavedBlockCol, r = GlyphPointer.SavedBlockRow;
  for (uint16_t i = 0; i < 3 && r + i < MouseState.TextRows; ++i) {
    for (uint16_t j = 0; j < 3 && c + j < MouseState.TextColumns; ++j) {
      uint8_t& cell = text[CellOffset(static_cast<uint16_t>(c + j), static_cast<uint16_t>(r + i))];
      // A cell written over since the pointer was drawn shows its own character.
      if (cell == kFirstPointerCode + 3 * i + j) cell = GlyphPointer.SavedChars[3 * i + j];
    }
  }
}
