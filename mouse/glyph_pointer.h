// The glyph pointer: an arrow moving in single pixels, drawn by rebuilding the glyphs of codes
// 208..216 from the characters under it.
#pragma once

#include <cstdint>

enum BlockMode : uint8_t { BlockRestore = 0, BlockDraw = 1, BlockSave = 2 };

struct GlyphPointerRecord {
  uint8_t SavedChars[9];
  uint16_t SavedBlockCol, SavedBlockRow;
  uint32_t GlyphLines[72];
};
extern GlyphPointerRecord GlyphPointer;

extern const uint32_t PointerAndMask[16];
extern const uint32_t PointerOrMask[16];

void PointerBlock(BlockMode mode);
void DrawGraphicPointer();

// Text memory as it reads without the glyph pointer: in a copy of its cells (character and
// attribute bytes, TextColumns a row), each cell of the drawn block that shows its pointer code
// gets back the character saved under it. Without a drawn glyph pointer the copy is left as it is.
void TextWithoutPointer(uint8_t* text);
