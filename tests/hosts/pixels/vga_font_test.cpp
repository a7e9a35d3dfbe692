// The font plane every host starts with is the VGA's own 8 x 16 font: every code drawn from
// plane 2 shows, dot for dot, the glyph of the console font file, read here on its own; the
// ninth dot column repeats the eighth for the line-drawing codes C0h..DFh only.
#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
#include <vector>

#include "hosts/headless/headless.h"
#include "hosts/pixels/frame.h"
#include "platform/machine.h"
#include "platform/vga.h"

namespace {

using Glyph = std::array<uint8_t, 16>;

// The 256 glyphs of the PSF 1 font file in the order they are stored (code page 437 order).
std::vector<Glyph> ReadPsfGlyphs(const char* path) {
  std::vector<uint8_t> bytes;
  gzFile in = gzopen(path, "rb");
  if (!in) return {};
  uint8_t buffer[4096];
  for (int n; (n = gzread(in, buffer, sizeof buffer)) > 0;)
    bytes.insert(bytes.end(), buffer, buffer + n);
  gzclose(in);
  if (bytes.size() < 4 + 256 * 16 || bytes[0] != 0x36 || bytes[1] != 0x04 || bytes[3] != 16)
    return {};
  std::vector<Glyph> glyphs(256);
  for (int k = 0; k < 256; ++k)
    for (int s = 0; s < 16; ++s) glyphs[k][s] = bytes[4 + k * 16 + s];
  return glyphs;
}

class VgaFontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::ResetMachine(host_, {});
    psf_ = ReadPsfGlyphs(VGA_FONT_PSF);
    ASSERT_EQ(psf_.size(), 256u) << "cannot read " << VGA_FONT_PSF;
  }
  // Every code 0..255 in its own cell, bright white on blue, drawn from the machine's plane 2.
  std::vector<uint32_t> DrawEveryCode() {
    for (int k = 0; k < 256; ++k) {
      text_[k * 2] = static_cast<uint8_t>(k);
      text_[k * 2 + 1] = 0x1F;
    }
    pc::Display frame = pc::CurrentDisplay();
    frame.Text = text_.data();
    frame.Cursor.StartLine = 0x20;  // no cursor
    std::vector<uint32_t> pixels(pixels::kFramePixels, 0);
    pixels::DrawFrame(frame, pixels.data());
    return pixels;
  }
  static bool Lit(const std::vector<uint32_t>& pixels, int code, int x, int s) {
    const uint32_t p = pixels[(code / 80 * 16 + s) * pixels::kFrameWidth + code % 80 * 9 + x];
    EXPECT_TRUE(p == kWhite || p == kBlue) << "code " << code << " dot " << x << "," << s;
    return p == kWhite;
  }

  static constexpr uint32_t kWhite = 0xFFFFFFFF, kBlue = 0xFF0000AA;
  headless::VirtualHost host_;
  std::vector<Glyph> psf_;
  std::array<uint8_t, 4000> text_{};
};

TEST_F(VgaFontTest, EveryCodeShowsTheConsoleFontsGlyphDotForDot) {
  const std::vector<uint32_t> pixels = DrawEveryCode();
  for (int code = 0; code < 256; ++code) {
    int wrong = 0;
    for (int s = 0; s < 16; ++s)
      for (int x = 0; x < 8; ++x)
        wrong += Lit(pixels, code, x, s) != ((psf_[code][s] >> (7 - x)) & 1);
    EXPECT_EQ(wrong, 0) << "code " << code;
  }
  // The VGA's own shapes, where other fonts differ: the half blocks split 7 / 9, the full block
  // and the shades fill all 16 lines.
  for (int s = 0; s < 16; ++s) {
    EXPECT_EQ(Lit(pixels, 0xDF, 0, s), s < 7) << "upper half block, line " << s;
    EXPECT_EQ(Lit(pixels, 0xDC, 0, s), s >= 7) << "lower half block, line " << s;
    EXPECT_TRUE(Lit(pixels, 0xDB, 7, s)) << "full block, line " << s;
  }
}

TEST_F(VgaFontTest, NinthColumnRepeatsTheEighthForLineDrawingCodesOnly) {
  const std::vector<uint32_t> pixels = DrawEveryCode();
  for (int code = 0; code < 256; ++code) {
    const bool line_drawing = code >= 0xC0 && code <= 0xDF;
    for (int s = 0; s < 16; ++s) {
      const bool eighth = psf_[code][s] & 1;
      EXPECT_EQ(Lit(pixels, code, 8, s), line_drawing && eighth)
          << "code " << code << " line " << s;
    }
  }
  // Both sides of the rule, seen in the real glyphs: lines that run on into the ninth column
  // (horizontal line, top-left corner, lower half block), line codes that end short of it
  // (bottom-right corner, left half block), and glyphs outside C0h..DFh with dots in their
  // eighth column whose ninth stays blank (the shades, the left angle quote).
  struct Case {
    int Code;
    bool NinthLit;
  };
  const Case cases[] = {{0xC4, true},  {0xDA, true},  {0xDC, true},  {0xD9, false},
                        {0xDD, false}, {0xB0, false}, {0xB2, false}, {0xAB, false}};
  for (const Case& c : cases) {
    bool eighth = false, ninth = false;
    for (int s = 0; s < 16; ++s) {
      eighth |= Lit(pixels, c.Code, 7, s);
      ninth |= Lit(pixels, c.Code, 8, s);
    }
    EXPECT_EQ(ninth, c.NinthLit) << "code " << c.Code;
    if (c.Code < 0xC0) {
      EXPECT_TRUE(eighth) << "code " << c.Code << " has dots in its eighth column";
    }
  }
}

}  // namespace
