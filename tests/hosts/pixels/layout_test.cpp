// The picture's place in the window, the pointer's way onto the 640 x 400 screen, the sharp
// enlargement, the first window size and the speaker's square wave.
#include <gtest/gtest.h>

#include <vector>

#include "hosts/pixels/layout.h"
#include "hosts/pixels/square_wave.h"

namespace {

using pixels::Rect;

TEST(PictureRect, FourToThreeCentredInTheWindow) {
  struct Case {
    int W, H;
    Rect Expected;
  };
  const Case cases[] = {
      {720, 540, {0, 0, 720, 540}},       {960, 720, {0, 0, 960, 720}},
      {1000, 540, {140, 0, 720, 540}},    {720, 1000, {0, 230, 720, 540}},
      {1920, 1080, {240, 0, 1440, 1080}}, {0, 100, {0, 0, 0, 0}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pixels::PictureRect(c.W, c.H), c.Expected) << c.W << "x" << c.H;
}

TEST(PointerOnScreen, WindowPositionsLandOnTheirScreenPixel) {
  const Rect picture{140, 30, 960, 720};
  // The middle of every screen pixel's area in the window maps back to that pixel.
  for (int y = 0; y < 400; y += 7)
    for (int x = 0; x < 640; x += 5) {
      const int wx = picture.X + (2 * x + 1) * picture.W / 1280;
      const int wy = picture.Y + (2 * y + 1) * picture.H / 800;
      ASSERT_EQ(pixels::PointerOnScreen(wx, wy, picture), (pixels::ScreenPoint{x, y}))
          << wx << "," << wy;
    }
  // Outside the picture: its nearest edge.
  EXPECT_EQ(pixels::PointerOnScreen(0, 0, picture), (pixels::ScreenPoint{0, 0}));
  EXPECT_EQ(pixels::PointerOnScreen(5000, 5000, picture), (pixels::ScreenPoint{639, 399}));
  EXPECT_EQ(pixels::PointerOnScreen(139, 400, picture), (pixels::ScreenPoint{0, 205}));
}

// A whole multiple of 720 x 540, as large as fits in nine tenths of the desktop.
TEST(InitialWindowSize, LargestWholeMultipleWithinNineTenthsOfTheDesktop) {
  struct Case {
    int W, H, ExpectedW, ExpectedH;
  };
  const Case cases[] = {{1280, 1024, 720, 540},   {1920, 1080, 720, 540}, {1920, 1200, 1440, 1080},
                        {2560, 1440, 1440, 1080}, {800, 600, 720, 540},   {640, 480, 720, 540},
                        {3840, 2160, 2160, 1620}};
  for (const Case& c : cases) {
    const pixels::Size s = pixels::InitialWindowSize(c.W, c.H);
    EXPECT_EQ(s.W, c.ExpectedW) << c.W << "x" << c.H;
    EXPECT_EQ(s.H, c.ExpectedH) << c.W << "x" << c.H;
  }
}

TEST(SquareWave, HalfPeriodsHighAndLowAtTheTonesFrequency) {
  pixels::SquareWave wave;
  wave.SampleRate = 48000;
  std::vector<int16_t> samples(4800);
  wave.Fill(samples.data(), 4800, 1000);  // 48 samples a period, 100 periods
  for (int i = 0; i < 48; ++i)
    EXPECT_EQ(samples[i], i < 24 ? wave.Amplitude : -wave.Amplitude) << i;
  int changes = 0;
  for (size_t i = 1; i < samples.size(); ++i) changes += samples[i] != samples[i - 1];
  EXPECT_EQ(changes, 199);

  // The wave carries on across buffers as if it were one.
  pixels::SquareWave whole, split;
  std::vector<int16_t> one(70), two(70);
  whole.Fill(one.data(), 70, 1760);
  split.Fill(two.data(), 33, 1760);
  split.Fill(two.data() + 33, 37, 1760);
  EXPECT_EQ(one, two);

  wave.Fill(samples.data(), 100, 0);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(samples[i], 0);
  EXPECT_EQ(wave.Phase, 0);
}

}  // namespace
