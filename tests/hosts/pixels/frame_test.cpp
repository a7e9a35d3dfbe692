// The frame drawing: cells through the font, the attribute palette and the DAC, the ninth dot
// column, blinking and the cursor, checked against pictures built pixel by pixel here.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <vector>

#include "hosts/pixels/frame.h"

namespace {

using pixels::kFrameHeight;
using pixels::kFrameWidth;

constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) {
  return 0xFF000000u | (r << 16) | (g << 8) | b;
}

// A machine picture of our own: every cell blank in attribute 07h, a font where code k has
// scan line s = k ^ s (so that every code differs and every dot column is used), a DAC whose
// entry i is (i mod 64, 63 - i mod 64, (i * 7) mod 64), and a palette of colour c -> DAC 16 + c.
struct FrameData {
  std::array<uint8_t, 4000> Text{};
  std::vector<uint8_t> Font = std::vector<uint8_t>(65536, 0);
  std::array<uint8_t, 768> Dac{};
  pc::Display Frame{};

  FrameData() {
    for (int i = 0; i < 2000; ++i) {
      Text[i * 2] = ' ';
      Text[i * 2 + 1] = 0x07;
    }
    for (int k = 0; k < 256; ++k)
      for (int s = 0; s < 16; ++s) Font[k * 32 + s] = static_cast<uint8_t>(k ^ s);
    for (int i = 0; i < 256; ++i) {
      Dac[i * 3] = static_cast<uint8_t>(i % 64);
      Dac[i * 3 + 1] = static_cast<uint8_t>(63 - i % 64);
      Dac[i * 3 + 2] = static_cast<uint8_t>(i * 7 % 64);
    }
    Frame.Text = Text.data();
    Frame.Font = Font.data();
    Frame.Dac = Dac.data();
    for (int c = 0; c < 16; ++c) Frame.Palette[c] = static_cast<uint8_t>(16 + c);
    Frame.Cursor.StartLine = 14;  // hidden
    Frame.Cursor.EndLine = 0;
    Frame.CharHeight = 16;
  }
  void Put(int column, int row, uint8_t code, uint8_t attr) {
    Text[(row * 80 + column) * 2] = code;
    Text[(row * 80 + column) * 2 + 1] = attr;
  }
  // The colour of attribute colour c, worked out from the DAC entry as 8 bits = 6 bits * 255 / 63.
  uint32_t Colour(int c) const {
    const uint8_t* rgb = &Dac[Frame.Palette[c] * 3];
    return Rgb(rgb[0] * 255u / 63, rgb[1] * 255u / 63, rgb[2] * 255u / 63);
  }
  std::vector<uint32_t> Draw(bool* blinks = nullptr) const {
    std::vector<uint32_t> pixels(pixels::kFramePixels, 0);
    bool b = pixels::DrawFrame(Frame, pixels.data());
    if (blinks) *blinks = b;
    return pixels;
  }
};

uint32_t Pixel(const std::vector<uint32_t>& pixels, int x, int y) {
  return pixels[static_cast<size_t>(y) * kFrameWidth + x];
}

// The 9 x 16 dots of a cell as they should be: glyph dots in the foreground, the rest in the
// background, the ninth column a copy of the eighth for codes C0h..DFh only.
void ExpectCell(const std::vector<uint32_t>& pixels, const FrameData& d, int column, int row,
                uint32_t fg, uint32_t bg) {
  const uint8_t code = d.Text[(row * 80 + column) * 2];
  int wrong = 0;
  for (int s = 0; s < 16; ++s) {
    const uint8_t bits = d.Font[code * 32 + s];
    for (int x = 0; x < 9; ++x) {
      bool on = x < 8 ? (bits >> (7 - x)) & 1 : (code >= 0xC0 && code <= 0xDF && (bits & 1));
      if (Pixel(pixels, column * 9 + x, row * 16 + s) != (on ? fg : bg)) ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0) << "cell " << column << "," << row << " code " << int(code);
}

TEST(DrawFrame, EveryCodeShowsItsPlane2GlyphInItsAttributeColours) {
  FrameData d;
  for (int k = 0; k < 256; ++k)
    d.Put(k % 80, k / 80, static_cast<uint8_t>(k), static_cast<uint8_t>(k & 0x7F));
  auto pixels = d.Draw();
  for (int k = 0; k < 256; ++k)
    ExpectCell(pixels, d, k % 80, k / 80, d.Colour(k & 15), d.Colour((k >> 4) & 7));
}

TEST(DrawFrame, NinthColumnRepeatsTheEighthOnlyForLineDrawingCodes) {
  // Code k's line s is k ^ s: its last dot is set on every other line, so both rules show.
  struct Case {
    uint8_t Code;
    bool Repeats;
  };
  const Case cases[] = {{0xBF, false}, {0xC0, true}, {0xC4, true}, {0xDF, true},
                        {0xE0, false}, {0xDB, true}, {0x01, false}};
  FrameData d;
  for (size_t i = 0; i < std::size(cases); ++i) d.Put(static_cast<int>(i), 3, cases[i].Code, 0x1E);
  auto pixels = d.Draw();
  for (size_t i = 0; i < std::size(cases); ++i) {
    int fg_in_ninth = 0;
    for (int s = 0; s < 16; ++s) {
      const bool eighth = d.Font[cases[i].Code * 32 + s] & 1;
      const uint32_t ninth = Pixel(pixels, static_cast<int>(i) * 9 + 8, 3 * 16 + s);
      EXPECT_EQ(ninth, cases[i].Repeats && eighth ? d.Colour(14) : d.Colour(1))
          << "code " << int(cases[i].Code) << " line " << s;
      fg_in_ninth += ninth == d.Colour(14);
    }
    EXPECT_EQ(fg_in_ninth > 0, cases[i].Repeats) << "code " << int(cases[i].Code);
  }
}

TEST(DrawFrame, ColoursFollowTheAttributePaletteAndTheDac) {
  FrameData d;
  d.Put(10, 10, 0xDB, 0x4E);  // full block: yellow on red
  d.Frame.Palette[14] = 200;
  d.Dac[200 * 3] = 63;
  d.Dac[200 * 3 + 1] = 21;
  d.Dac[200 * 3 + 2] = 0;
  d.Frame.Palette[4] = 3;
  auto pixels = d.Draw();
  // 0xDB ^ s keeps the leftmost dot for every line: it is foreground.
  EXPECT_EQ(Pixel(pixels, 90, 160), Rgb(255, 85, 0));
  ExpectCell(pixels, d, 10, 10, Rgb(255, 85, 0), d.Colour(4));

  // A fade: the DAC all black makes the whole picture black, whatever the cells hold.
  d.Dac.fill(0);
  pixels = d.Draw();
  for (uint32_t p : pixels) ASSERT_EQ(p, Rgb(0, 0, 0));
}

TEST(DrawFrame, AttributeBitSevenBlinksSixteenFramesOnSixteenOff) {
  FrameData d;
  d.Put(5, 5, 'A', 0x9E);  // blinking yellow on blue
  d.Put(6, 5, 'A', 0x1E);  // the same, steady
  bool blinks = false;
  for (uint64_t frame : {0, 15, 32, 47, 16, 31, 48}) {
    d.Frame.FrameNumber = frame;
    auto pixels = d.Draw(&blinks);
    EXPECT_TRUE(blinks);
    const bool shown = frame % 32 < 16;
    // Bit 7 is not a background colour: the background is colour 1 in both cells.
    ExpectCell(pixels, d, 5, 5, shown ? d.Colour(14) : d.Colour(1), d.Colour(1));
    ExpectCell(pixels, d, 6, 5, d.Colour(14), d.Colour(1));
  }
  d.Put(5, 5, 'A', 0x1E);
  d.Draw(&blinks);
  EXPECT_FALSE(blinks) << "nothing blinks with the cursor hidden and no bit 7";
}

TEST(CursorScanLines, EightLineShapesAreStretchedToTheSixteenLineCell) {
  struct Case {
    uint8_t Start, End;
    bool Visible;
    int First, Last;
  };
  const Case cases[] = {
      {6, 7, true, 13, 14},    // underline
      {4, 7, true, 8, 14},     // lower half
      {0, 7, true, 0, 14},     // block
      {0, 3, true, 0, 7},      // upper half
      {14, 0, false, 0, 0},    // hidden: start below end
      {0x26, 7, false, 0, 0},  // hidden: bit 5
      {12, 13, true, 12, 13},  // a 16-line shape stays as it is
      {13, 31, true, 13, 15},  // cut at the cell's last line
  };
  for (const Case& c : cases) {
    const pixels::CursorLines lines = pixels::CursorScanLines(c.Start, c.End, 16);
    EXPECT_EQ(lines.Visible, c.Visible) << int(c.Start) << "," << int(c.End);
    if (!c.Visible) continue;
    EXPECT_EQ(lines.First, c.First) << int(c.Start) << "," << int(c.End);
    EXPECT_EQ(lines.Last, c.Last) << int(c.Start) << "," << int(c.End);
  }
  // On 8-line characters the shapes are the lines themselves.
  const pixels::CursorLines eight = pixels::CursorScanLines(6, 7, 8);
  EXPECT_TRUE(eight.Visible);
  EXPECT_EQ(eight.First, 6);
  EXPECT_EQ(eight.Last, 7);
}

TEST(DrawFrame, CursorBlinksInTheCellsForegroundOverItsScanLines) {
  FrameData d;
  d.Put(79, 24, ' ', 0x2C);  // light red on green, bottom-right cell
  d.Frame.Cursor.Column = 79;
  d.Frame.Cursor.Row = 24;
  d.Frame.Cursor.StartLine = 6;
  d.Frame.Cursor.EndLine = 7;
  for (uint64_t frame : {0, 7, 8, 15, 16}) {
    d.Frame.FrameNumber = frame;
    bool blinks = false;
    auto pixels = d.Draw(&blinks);
    EXPECT_TRUE(blinks);
    const bool on = frame % 16 < 8;
    for (int s = 0; s < 16; ++s)
      for (int x = 0; x < 9; ++x) {
        const bool cursor = on && (s == 13 || s == 14);
        // ' ' ^ s sets some dots of the glyph: those stay foreground under no cursor too.
        const uint8_t bits = d.Font[' ' * 32 + s];
        const bool glyph = x < 8 && ((bits >> (7 - x)) & 1);
        EXPECT_EQ(Pixel(pixels, 79 * 9 + x, 24 * 16 + s),
                  cursor || glyph ? d.Colour(12) : d.Colour(2))
            << "frame " << frame << " line " << s << " dot " << x;
      }
  }
}

TEST(DrawFrame, CursorOutsideTheScreenIsNotDrawn) {
  FrameData d;
  d.Frame.Cursor.Column = 80;
  d.Frame.Cursor.Row = 0;
  d.Frame.Cursor.StartLine = 0;
  d.Frame.Cursor.EndLine = 7;
  bool blinks = true;
  auto pixels = d.Draw(&blinks);
  EXPECT_FALSE(blinks);
  FrameData plain;
  EXPECT_EQ(pixels, plain.Draw());
}

TEST(DacRgb, SixBitComponentsSpreadOverEightBits) {
  std::array<uint8_t, 768> dac{};
  dac[3] = 63;
  dac[4] = 42;
  dac[5] = 21;
  EXPECT_EQ(pixels::DacRgb(dac.data(), 1), Rgb(255, 170, 85));
  EXPECT_EQ(pixels::DacRgb(dac.data(), 0), Rgb(0, 0, 0));
}

}  // namespace

namespace {

// The window draws a picture again only when its sources change: every one of them counts.
TEST(FrameSources, AnyChangeOfWhatTheFrameIsDrawnFromIsSeen) {
  FrameData d;
  pixels::FrameSources shown{};
  pixels::CopySources(d.Frame, shown);
  EXPECT_TRUE(pixels::SameSources(d.Frame, shown));
  d.Frame.FrameNumber = 99;  // the blink phase is decided apart
  EXPECT_TRUE(pixels::SameSources(d.Frame, shown));

  const std::function<void(FrameData&)> changes[] = {
      [](FrameData& f) { f.Text[3999] ^= 0x80; },
      [](FrameData& f) { f.Dac[767] ^= 1; },
      [](FrameData& f) { f.Frame.Palette[15] ^= 1; },
      [](FrameData& f) { f.Font[216 * 32 + 15] ^= 1; },
      [](FrameData& f) { f.Frame.Cursor.Column = 1; },
      [](FrameData& f) { f.Frame.Cursor.Row = 1; },
      [](FrameData& f) { f.Frame.Cursor.StartLine = 6; },
      [](FrameData& f) { f.Frame.Cursor.EndLine = 7; },
  };
  for (size_t i = 0; i < std::size(changes); ++i) {
    FrameData changed;
    changes[i](changed);
    EXPECT_FALSE(pixels::SameSources(changed.Frame, shown)) << "change " << i;
  }
}

}  // namespace
