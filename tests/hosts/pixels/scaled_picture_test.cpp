// The picture kept as colour codes at its size in the window: in any colours, after any change
// of cells, it gives exactly the pixels of the picture scaled whole in those colours, whether it
// keeps its codes in a byte or in two, makes them anew when its mixtures run out, or scales
// directly where it has no room; the program's screens at the window's first sizes take a byte
// a pixel.
#include "hosts/pixels/scaled_picture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosts/headless/headless.h"
#include "hosts/pixels/frame.h"
#include "hosts/pixels/picture.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "screen/screen_images.h"

namespace {

using pixels::IndexedPicture;
using pixels::kFrameHeight;
using pixels::kFrameWidth;
using pixels::PictureColours;
using pixels::ScaledPicture;

// A busy picture: every dot's colour from a pattern of its own, as glyphs of all shapes in
// every colour give.
void Fill(IndexedPicture& picture, unsigned seed) {
  for (int y = 0; y < kFrameHeight; ++y)
    for (int x = 0; x < kFrameWidth; ++x)
      picture.Dots[y * kFrameWidth + x] =
          static_cast<uint8_t>(((x / 3) * 7 + (y / 5) * 3 + seed + ((x ^ y) & 4)) % 16);
}

// Sixteen colours at a step of a fade: each channel of colour i is (i * 37 + c * 71) % 256,
// darkened.
PictureColours Colours(int darker) {
  PictureColours colours{};
  for (int i = 0; i < 16; ++i) {
    uint32_t rgb = 0xFF000000u;
    for (int c = 0; c < 3; ++c)
      rgb |= static_cast<uint32_t>(std::max(0, (i * 37 + c * 71) % 256 - darker)) << (c * 8);
    colours.Rgb[i] = rgb;
  }
  return colours;
}

std::vector<uint32_t> ScaledWhole(int w, int h, const IndexedPicture& picture,
                                  const PictureColours& colours) {
  pixels::PictureScaler scaler;
  scaler.SetSize(w, h);
  std::vector<uint32_t> out(static_cast<size_t>(w) * h);
  scaler.ScaleRows(picture, colours, 0, h - 1, out.data(), w);
  return out;
}

int Wrong(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  int wrong = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) wrong += a[i] != b[i];
  return wrong + static_cast<int>(a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
}

// Cells' worth of dots (a band of rows) in another pattern; the output rows they reach.
void Change(IndexedPicture& picture, int from_dot_row, int to_dot_row, unsigned seed) {
  for (int y = from_dot_row; y <= to_dot_row; ++y)
    for (int x = 0; x < kFrameWidth; x += 2)
      picture.Dots[y * kFrameWidth + x] = static_cast<uint8_t>((x + y + seed) % 16);
}

struct Size {
  int W, H;
};

TEST(ScaledPicture, RecolouredAndChangedItGivesThePictureScaledWhole) {
  for (const Size size : {Size{960, 720}, Size{1280, 960}, Size{777, 555}, Size{720, 400},
                          Size{1440, 800}, Size{360, 270}, Size{1000, 333}}) {
    SCOPED_TRACE(std::to_string(size.W) + "x" + std::to_string(size.H));
    IndexedPicture picture{};
    Fill(picture, 1);
    ScaledPicture scaled(size.W * size.H, ScaledPicture::kMaxMixtures);
    scaled.SetSize(size.W, size.H);
    ASSERT_TRUE(scaled.Update(picture, 0, size.H - 1));
    EXPECT_TRUE(scaled.Coded());
    std::vector<uint32_t> shown(static_cast<size_t>(size.W) * size.H);
    // Steps of a fade: the codes as they are, in new colours.
    for (const int darker : {0, 1, 40, 255}) {
      SCOPED_TRACE(darker);
      scaled.Colour(picture, Colours(darker), 0, size.H - 1, shown.data(), size.W);
      EXPECT_EQ(Wrong(shown, ScaledWhole(size.W, size.H, picture, Colours(darker))), 0);
    }
    // A band of cells changed: its rows alone coded and coloured anew.
    const PictureColours colours = Colours(0);
    scaled.Colour(picture, colours, 0, size.H - 1, shown.data(), size.W);
    Change(picture, 96, 127, 5);
    const int first = 96 * size.H / kFrameHeight - 1, last = (128 * size.H) / kFrameHeight + 1;
    ASSERT_TRUE(scaled.Update(picture, first, last));
    scaled.Colour(picture, colours, first, last, shown.data() + first * size.W, size.W);
    EXPECT_EQ(Wrong(shown, ScaledWhole(size.W, size.H, picture, colours)), 0);
  }
}

// Room for a few mixtures only: cells that change again and again leave codes that no pixel
// holds, until the codes are made anew from the picture; a picture that needs more than there
// are is scaled directly.
TEST(ScaledPicture, OutOfMixturesItCodesAnewOrScalesDirectly) {
  const Size size{960, 720};
  IndexedPicture picture{};
  // Blue, with a row of cells in stripes of two colours that each change brings anew.
  const auto stripes = [&picture](unsigned change) {
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < kFrameWidth; ++x)
        picture.Dots[y * kFrameWidth + x] = static_cast<uint8_t>((change + (x / 9) % 2) % 16);
  };
  for (uint8_t& dot : picture.Dots) dot = 1;
  stripes(0);
  ScaledPicture scaled(size.W * size.H, 20);
  scaled.SetSize(size.W, size.H);
  ASSERT_TRUE(scaled.Update(picture, 0, size.H - 1));
  const PictureColours colours = Colours(0);
  std::vector<uint32_t> shown(static_cast<size_t>(size.W) * size.H);
  scaled.Colour(picture, colours, 0, size.H - 1, shown.data(), size.W);
  int made_anew = 0;
  for (unsigned change = 1; change <= 30; ++change) {
    SCOPED_TRACE(change);
    stripes(change);
    const int last = 16 * size.H / kFrameHeight + 1;
    if (scaled.Update(picture, 0, last)) {
      scaled.Colour(picture, colours, 0, last, shown.data(), size.W);
    } else {
      ++made_anew;
      scaled.Colour(picture, colours, 0, size.H - 1, shown.data(), size.W);
    }
    ASSERT_EQ(Wrong(shown, ScaledWhole(size.W, size.H, picture, colours)), 0);
    EXPECT_TRUE(scaled.Coded());
  }
  EXPECT_GT(made_anew, 0) << "the mixtures never ran out: the case shows nothing";

  // A busy picture needs hundreds.
  Fill(picture, 3);
  EXPECT_FALSE(scaled.Update(picture, 0, size.H - 1));
  EXPECT_FALSE(scaled.Coded());
  scaled.Colour(picture, Colours(9), 0, size.H - 1, shown.data(), size.W);
  EXPECT_EQ(Wrong(shown, ScaledWhole(size.W, size.H, picture, Colours(9))), 0);
}

// The window's first sizes are whole multiples of 720 x 540 (pixels::InitialWindowSize): there
// every screen of the program needs no more mixtures than a byte's codes hold.
TEST(ScaledPicture, TheScreensAtTheWindowsFirstSizesTakeAByteAPixel) {
  headless::VirtualHost host;
  pc::ResetMachine(host, {});
  static IndexedPicture picture;
  for (const ScreenImage* screen : {&TitleScreen, &MainMenuScreen, &PositionMenuScreen, &FormScreen,
                                    &ThanksScreen, &BoardScreen, &AboutScreen}) {
    pc::CopyToMemory(pc::kColourTextSegment, 0, screen->Cells, 4000);
    const pc::Display frame = pc::CurrentDisplay();
    pixels::PictureSources sources;
    pixels::CellMask changed;
    pixels::UpdatePicture(frame, picture, sources, changed);
    const PictureColours colours = pixels::ColoursOf(frame);
    for (const Size size : {Size{720, 540}, Size{1440, 1080}, Size{2160, 1620}}) {
      SCOPED_TRACE(std::to_string(size.W) + "x" + std::to_string(size.H) + " screen " +
                   std::to_string(screen - &TitleScreen));
      ScaledPicture scaled(size.W * size.H, ScaledPicture::kMaxMixtures);
      scaled.SetSize(size.W, size.H);
      ASSERT_TRUE(scaled.Update(picture, 0, size.H - 1));
      EXPECT_EQ(scaled.CodeBytes(), 1) << scaled.Mixtures() << " mixtures";
      std::vector<uint32_t> shown(static_cast<size_t>(size.W) * size.H);
      scaled.Colour(picture, colours, 0, size.H - 1, shown.data(), size.W);
      EXPECT_EQ(Wrong(shown, ScaledWhole(size.W, size.H, picture, colours)), 0);
    }
  }
}

// A picture of few mixtures keeps its codes in a byte; a band of cells that brings more than a
// byte holds makes them two bytes, the rows coded before kept as they were; a new size starts
// again at a byte.
TEST(ScaledPicture, ItsCodesGrowToTwoBytesWhenAPictureNeedsMoreMixtures) {
  const Size size{960, 720};
  IndexedPicture picture{};
  for (int y = 0; y < kFrameHeight; ++y)
    for (int x = 0; x < kFrameWidth; ++x)
      picture.Dots[y * kFrameWidth + x] = static_cast<uint8_t>(1 + (x / 9 + y / 16) % 2);
  ScaledPicture scaled(1280 * 960, ScaledPicture::kMaxMixtures);
  scaled.SetSize(size.W, size.H);
  ASSERT_TRUE(scaled.Update(picture, 0, size.H - 1));
  EXPECT_EQ(scaled.CodeBytes(), 1);
  std::vector<uint32_t> shown(static_cast<size_t>(size.W) * size.H);
  scaled.Colour(picture, Colours(0), 0, size.H - 1, shown.data(), size.W);
  EXPECT_EQ(Wrong(shown, ScaledWhole(size.W, size.H, picture, Colours(0))), 0);

  // Dots of every colour in a band of cells: hundreds of mixtures.
  for (int y = 160; y < 224; ++y)
    for (int x = 0; x < kFrameWidth; ++x)
      picture.Dots[y * kFrameWidth + x] = static_cast<uint8_t>((x * 5 + y * 3 + (x ^ y)) % 16);
  const int first = 160 * size.H / kFrameHeight - 1, last = 224 * size.H / kFrameHeight + 1;
  ASSERT_TRUE(scaled.Update(picture, first, last));
  EXPECT_EQ(scaled.CodeBytes(), 2);
  EXPECT_GT(scaled.Mixtures(), 240);
  // The whole picture in the colours of a fade's steps.
  for (const int darker : {0, 30}) {
    scaled.Colour(picture, Colours(darker), 0, size.H - 1, shown.data(), size.W);
    EXPECT_EQ(Wrong(shown, ScaledWhole(size.W, size.H, picture, Colours(darker))), 0) << darker;
  }

  for (int y = 160; y < 224; ++y)
    for (int x = 0; x < kFrameWidth; ++x) picture.Dots[y * kFrameWidth + x] = 1;
  scaled.SetSize(1280, 960);
  ASSERT_TRUE(scaled.Update(picture, 0, 959));
  EXPECT_EQ(scaled.CodeBytes(), 1);
  shown.resize(1280 * 960);
  scaled.Colour(picture, Colours(5), 0, 959, shown.data(), 1280);
  EXPECT_EQ(Wrong(shown, ScaledWhole(1280, 960, picture, Colours(5))), 0);
}

TEST(ScaledPicture, LargerThanItsRoomItScalesDirectly) {
  IndexedPicture picture{};
  Fill(picture, 2);
  for (const bool reserved : {false, true}) {
    SCOPED_TRACE(reserved ? "room for 800 x 600" : "no room");
    ScaledPicture scaled;
    if (reserved) scaled.Reserve(800 * 600);
    scaled.SetSize(1024, 768);
    EXPECT_FALSE(scaled.Coded());
    scaled.Update(picture, 0, 767);
    std::vector<uint32_t> shown(1024 * 768);
    scaled.Colour(picture, Colours(3), 0, 767, shown.data(), 1024);
    EXPECT_EQ(Wrong(shown, ScaledWhole(1024, 768, picture, Colours(3))), 0);
  }
}

}  // namespace
