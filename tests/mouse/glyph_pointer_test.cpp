// The glyph pointer against the code page 437 font in plane 2: the block's codes, the merged
// glyphs, the clipping and the registers that open and close plane 2.
#include "mouse/glyph_pointer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "mouse_test_support.h"
#include "platform/ports.h"
#include "platform/vga.h"

namespace {

// The arrow as it should look, tip at the top left: 'o' outline (pixel cleared), '#' body
// (pixel set), blank: the covered glyph shows through.
constexpr const char* kArrow[16] = {
    "oo",       "o#o",       "o##o",       "o###o",     "o####o",  "o#####o",
    "o######o", "o#######o", "o########o", "o#######o", "o#####o", "o#o o##o",
    " o  o##o", "     o##o", "     o##o",  "      oo",
};

char ArrowPixel(int t, int p) {
  if (t < 0 || t >= 16 || p < 0 || p >= static_cast<int>(std::strlen(kArrow[t]))) return ' ';
  return kArrow[t][p];
}

TEST(PointerMasks, DrawTheArrowPicture) {
  for (int t = 0; t < 16; ++t) {
    for (int p = 0; p < 32; ++p) {
      bool and_bit = (PointerAndMask[t] >> (31 - p)) & 1;
      bool or_bit = (PointerOrMask[t] >> (31 - p)) & 1;
      char want = ArrowPixel(t, p);
      SCOPED_TRACE(testing::Message() << "line " << t << " pixel " << p);
      EXPECT_EQ(and_bit, want == ' ');
      EXPECT_EQ(or_bit, want == '#');
    }
  }
}

using Screen = std::array<uint8_t, 4000>;
using Font = std::array<uint8_t, 65536>;

class GlyphPointerTest : public MouseFixture {
 protected:
  // A glyph pointer on a screen of letters in varied colours; the font is kept as it was.
  void StartOn(bool eight_line_rows = false) {
    Reset();
    if (eight_line_rows) pc::PokeB(0x40, 0x84, 0);
    MouseStart();
    ASSERT_EQ(MouseState.GraphicPointer, 1);
    for (int row = 0; row < 25; ++row) {
      for (int col = 0; col < 80; ++col) {
        SetCell(col, row, static_cast<uint8_t>('A' + (col * 7 + row * 3) % 58),
                static_cast<uint8_t>(0x10 + (col + row) % 0x6F));
      }
    }
    std::memcpy(screen_.data(), pc::TextMemory(), screen_.size());
    std::memcpy(font_.data(), pc::FontPlane(), font_.size());
  }

  // The pointer moved to this driver pixel, reported by the host (by way of another pixel, so
  // that it is a movement even where the pointer stands already).
  void PointAt(int x, int y) {
    Pointer(x < 320 ? 639 : 0, 0);
    Pointer(x, y * 400 / (MouseState.MaxY + 1));
  }

  // Every visible cell of the block at (col, row) shows its code with its own attribute, and
  // its glyph is the covered glyph with the arrow merged in at pixel (x, y).
  void ExpectPointerAt(int col, int row, int x, int y) {
    const int h = MouseState.CharHeight;
    const int r = x % 8, top = y % h;
    for (int i = 0; i < 3 && row + i < 25; ++i) {
      for (int j = 0; j < 3 && col + j < 80; ++j) {
        SCOPED_TRACE(testing::Message() << "block cell " << i << "," << j);
        const int code = 208 + 3 * i + j;
        EXPECT_EQ(Char(col + j, row + i), code);
        EXPECT_EQ(Attr(col + j, row + i), OldAttr(col + j, row + i));
        const uint8_t covered = OldChar(col + j, row + i);
        for (int s = 0; s < h; ++s) {
          uint8_t want = 0;
          for (int b = 0; b < 8; ++b) {
            char arrow = ArrowPixel(i * h + s - top, j * 8 + b - r);
            bool glyph = (font_[covered * 32 + s] >> (7 - b)) & 1;
            bool on = arrow == '#' || (arrow == ' ' && glyph);
            want = static_cast<uint8_t>(want | (on ? 0x80 >> b : 0));
          }
          EXPECT_EQ(pc::FontPlane()[code * 32 + s], want) << "scan line " << s;
        }
      }
    }
    // Nothing outside the block changes.
    for (int rr = 0; rr < 25; ++rr) {
      for (int cc = 0; cc < 80; ++cc) {
        if (cc >= col && cc < col + 3 && rr >= row && rr < row + 3) continue;
        ASSERT_EQ(Char(cc, rr), OldChar(cc, rr)) << cc << "," << rr;
        ASSERT_EQ(Attr(cc, rr), OldAttr(cc, rr)) << cc << "," << rr;
      }
    }
  }
  void ExpectScreenAsBefore() {
    EXPECT_EQ(0, std::memcmp(pc::TextMemory(), screen_.data(), screen_.size()));
  }
  // Font bytes other than the first `lines` scan lines of codes 208..216 are as they were.
  void ExpectFontAsBeforeBeyond(int lines) {
    for (int offset = 0; offset < 65536; ++offset) {
      int code = offset / 32, s = offset % 32;
      if (code >= 208 && code <= 216 && s < lines) continue;
      ASSERT_EQ(pc::FontPlane()[offset], font_[offset]) << "code " << code << " line " << s;
    }
  }

  uint8_t OldChar(int col, int row) const { return screen_[(row * 80 + col) * 2]; }
  uint8_t OldAttr(int col, int row) const { return screen_[(row * 80 + col) * 2 + 1]; }

  Screen screen_{};
  Font font_{};
};

TEST_F(GlyphPointerTest, MergedGlyphsFollowThePixelAndClipAtTheEdges) {
  StartOn();
  const struct {
    const char* What;
    int X, Y;
  } cases[] = {
      {"top-left pixel", 0, 0},
      {"last pixel column of its cell", 7, 0},
      {"last scan line of its cell", 5 * 8 + 3, 3 * 16 + 15},
      {"middle of the screen", 333, 217},
      {"last column", 79 * 8 + 2, 10 * 16 + 4},
      {"last row", 10 * 8 + 5, 24 * 16 + 9},
      {"bottom-right cell", 639, 399},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    PointAt(c.X, c.Y);
    ASSERT_EQ(MouseState.PointerX, c.X);
    ASSERT_EQ(MouseState.PointerY, c.Y);
    ExpectPointerAt(c.X / 8, c.Y / 16, c.X, c.Y);
    ExpectFontAsBeforeBeyond(16);
  }
}

TEST_F(GlyphPointerTest, EdgeCasesOfTheMergeSpelledOut) {
  StartOn();
  // At (0, 0) the tip is the top-left pixel of code 208 and the pixel beside it is outline.
  PointAt(0, 0);
  EXPECT_EQ(pc::FontPlane()[208 * 32] & 0xC0, 0x00);
  EXPECT_EQ(pc::FontPlane()[208 * 32 + 1] & 0xE0, 0x40);
  // With x = 7 the widest line (8) covers block columns 7 to 16: the last pixel of the left
  // cell, all of the middle one and the first of the right one.
  PointAt(7, 0);
  EXPECT_EQ(pc::FontPlane()[208 * 32 + 8] & 0x01, 0x00);  // outline
  EXPECT_EQ(pc::FontPlane()[209 * 32 + 8], 0xFF);         // body
  EXPECT_EQ(pc::FontPlane()[210 * 32 + 8] & 0x80, 0x00);  // outline
  EXPECT_EQ(pc::FontPlane()[210 * 32 + 8] & 0x7F, font_[OldChar(2, 0) * 32 + 8] & 0x7F);
  // On the last scan line of a cell only the two tip pixels fall in the top block row; the
  // third block row shows its covered glyphs unchanged.
  PointAt(0, 15);
  for (int s = 0; s < 15; ++s) {
    EXPECT_EQ(pc::FontPlane()[208 * 32 + s], font_[OldChar(0, 0) * 32 + s]);
  }
  for (int code = 214; code <= 216; ++code) {
    for (int s = 0; s < 16; ++s) {
      EXPECT_EQ(pc::FontPlane()[code * 32 + s], font_[OldChar(code - 214, 2) * 32 + s]);
    }
  }
}

TEST_F(GlyphPointerTest, EightLineCharactersKeepTheArrowInsideTheBlock) {
  StartOn(true);
  ASSERT_EQ(MouseState.CharHeight, 8);
  for (int y : {0, 7, 8 * 12 + 7, 199}) {
    SCOPED_TRACE(y);
    PointAt(100, y);
    ASSERT_EQ(MouseState.PointerY, y);
    ExpectPointerAt(12, y / 8, 100, y);
    ExpectFontAsBeforeBeyond(8);
  }
}

TEST_F(GlyphPointerTest, HidingPutsTheNineCharactersBack) {
  StartOn();
  for (auto [x, y] : {std::pair{333, 217}, std::pair{79 * 8, 24 * 16}, std::pair{78 * 8, 0}}) {
    PointAt(x, y);
    HidePointer();
    ExpectScreenAsBefore();
    ShowPointer();
    ExpectPointerAt(x / 8, y / 16, x, y);
  }
  // Moving on erases at the old block before drawing at the new one.
  PointAt(100, 100);
  PointAt(300, 300);
  ExpectPointerAt(37, 18, 300, 300);
  MouseShutdown();
  ExpectScreenAsBefore();
}

TEST_F(GlyphPointerTest, TextWithoutThePointerIsTheTextUnderIt) {
  StartOn();
  Screen copy{};
  for (auto [x, y] : {std::pair{333, 217}, std::pair{79 * 8 + 3, 24 * 16}, std::pair{0, 0}}) {
    SCOPED_TRACE(testing::Message() << "pointer at " << x << "," << y);
    PointAt(x, y);
    std::memcpy(copy.data(), pc::TextMemory(), copy.size());
    TextWithoutPointer(copy.data());
    EXPECT_EQ(0, std::memcmp(copy.data(), screen_.data(), copy.size()));
  }
  // A cell of the block written over while the pointer stands there reads as written; the
  // hidden pointer leaves the text alone.
  PointAt(333, 217);
  SetCell(42, 14, 'Z', 0x1E);
  std::memcpy(copy.data(), pc::TextMemory(), copy.size());
  TextWithoutPointer(copy.data());
  EXPECT_EQ(copy[(14 * 80 + 42) * 2], 'Z');
  EXPECT_EQ(copy[(14 * 80 + 41) * 2], OldChar(41, 14));
  HidePointer();
  std::memcpy(copy.data(), pc::TextMemory(), copy.size());
  copy[(13 * 80 + 41) * 2] = 208;
  TextWithoutPointer(copy.data());
  EXPECT_EQ(copy[(13 * 80 + 41) * 2], 208);
}

TEST_F(GlyphPointerTest, PlaneTwoIsClosedAgainAndTheInterruptFlagKept) {
  StartOn();
  PointAt(50, 50);
  EXPECT_FALSE(pc::Plane2MappedForRead());
  EXPECT_FALSE(pc::Plane2MappedForWrite());
  EXPECT_EQ(pc::SequencerRegister(2), 0x03);
  EXPECT_EQ(pc::SequencerRegister(4), 0x03);
  EXPECT_EQ(pc::GraphicsRegister(4), 0x00);
  EXPECT_EQ(pc::GraphicsRegister(5), 0x10);
  EXPECT_EQ(pc::GraphicsRegister(6), 0x0E);
  EXPECT_TRUE(pc::InterruptFlag());

  pc::DisableInterrupts();
  DrawGraphicPointer();
  EXPECT_FALSE(pc::InterruptFlag());
  pc::EnableInterrupts();

  // With the BIOS mode byte at 7 the window goes back to B000h.
  pc::PokeB(0x40, 0x49, 7);
  DrawGraphicPointer();
  EXPECT_EQ(pc::GraphicsRegister(6), 0x08);
}

TEST_F(GlyphPointerTest, CharacterHeightsWithoutRoomStayInsideTheLinesAndTheFont) {
  StartOn();
  for (uint16_t height : {uint16_t{0}, uint16_t{25}, uint16_t{32}, uint16_t{255}}) {
    SCOPED_TRACE(height);
    std::memcpy(pc::MutableFontPlane(), font_.data(), font_.size());
    MouseState.CharHeight = height;
    MouseState.PointerX = 77;
    MouseState.PointerY = 254;
    MouseState.PointerCol = 9;
    MouseState.PointerRow = 3;
    DrawGraphicPointer();
    ExpectFontAsBeforeBeyond(height < 24 ? height : 24);
    EXPECT_EQ(Char(9, 3), 208);
    EXPECT_EQ(Char(11, 5), 216);
    PointerBlock(BlockRestore);
    ExpectScreenAsBefore();
  }
}

}  // namespace
