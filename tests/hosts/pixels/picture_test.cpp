// The indexed picture: kept up to date cell by cell it shows, in its colours, exactly the frame
// drawn whole, and it marks as changed only the cells that changed; scaled to a window, a band of
// changed rows scaled alone gives the picture scaled whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "hosts/pixels/frame.h"
#include "hosts/pixels/picture.h"

namespace {

using pixels::kCells;
using pixels::kColumns;

// A machine picture of our own: blank cells in 07h, a font where code k has scan line s = k ^ s,
// a DAC with a different colour in every entry, the palette colour c -> DAC 16 + c, the cursor
// on scan lines 14-15 of cell (3, 2).
struct Machine {
  std::array<uint8_t, 4000> Text{};
  std::vector<uint8_t> Font = std::vector<uint8_t>(8192, 0);
  std::array<uint8_t, 768> Dac{};
  pc::Display Frame{};

  Machine() {
    for (int i = 0; i < kCells; ++i) {
      Text[i * 2] = ' ';
      Text[i * 2 + 1] = 0x07;
    }
    for (int k = 0; k < 256; ++k)
      for (int s = 0; s < 16; ++s) Font[k * 32 + s] = static_cast<uint8_t>(k ^ s);
    for (int i = 0; i < 768; ++i) Dac[i] = static_cast<uint8_t>(i * 11 % 64);
    Frame.Text = Text.data();
    Frame.Font = Font.data();
    Frame.Dac = Dac.data();
    for (int c = 0; c < 16; ++c) Frame.Palette[c] = static_cast<uint8_t>(16 + c);
    Frame.Cursor.Column = 3;
    Frame.Cursor.Row = 2;
    Frame.Cursor.StartLine = 14;
    Frame.Cursor.EndLine = 15;
    Frame.CharHeight = 16;
  }
  void Put(int cell, uint8_t code, uint8_t attr) {
    Text[cell * 2] = code;
    Text[cell * 2 + 1] = attr;
  }
};

std::vector<int> Marked(const pixels::CellMask& mask) {
  std::vector<int> cells;
  for (int i = 0; i < kCells; ++i)
    if (mask.Cell[i]) cells.push_back(i);
  return cells;
}

// One change after another to the same machine, each checked against the frame drawn whole and
// against the cells it must mark.
TEST(UpdatePicture, ShowsTheFrameDrawnWholeAndMarksOnlyTheCellsThatChanged) {
  Machine m;
  for (int i = 0; i < 40; ++i) m.Put(400 + i, static_cast<uint8_t>('A' + i), 0x1E);
  m.Put(500, 0xC4, 0x8F);  // blinking line drawing
  m.Put(501, 'b', 0x8A);   // blinking
  const int cursor = 2 * kColumns + 3;
  struct Step {
    const char* What;
    std::function<void(Machine&)> Change;
    std::vector<int> Cells;  // marked as changed, in order
  };
  const Step steps[] = {
      {"nothing: no cell", [](Machine&) {}, {}},
      {"one code", [](Machine& m) { m.Put(1000, 'x', 0x07); }, {1000}},
      {"one attribute", [](Machine& m) { m.Text[401 * 2 + 1] = 0x4F; }, {401}},
      {"only the DAC: no cell", [](Machine& m) { m.Dac[(16 + 14) * 3] = 5; }, {}},
      {"only the palette: no cell", [](Machine& m) { m.Frame.Palette[1] = 40; }, {}},
      {"the glyph of C: every C", [](Machine& m) { m.Font['C' * 32 + 3] ^= 0xFF; }, {402}},
      {"the cursor blinks off: its cell", [](Machine& m) { m.Frame.FrameNumber = 8; }, {cursor}},
      {"the cursor blinks on and text blinks off",
       [](Machine& m) { m.Frame.FrameNumber = 16; },
       {cursor, 500, 501}},
      {"the cursor blinks off again", [](Machine& m) { m.Frame.FrameNumber = 24; }, {cursor}},
      {"the cursor moves while off: none", [](Machine& m) { m.Frame.Cursor.Column = 4; }, {}},
      {"text blinks on and the cursor shows at its new place",
       [](Machine& m) { m.Frame.FrameNumber = 32; },
       {cursor + 1, 500, 501}},
      {"the cursor's shape: its cell",
       [](Machine& m) { m.Frame.Cursor.StartLine = 0; },
       {cursor + 1}},
      {"the cursor hidden: its cell",
       [](Machine& m) { m.Frame.Cursor.StartLine = 0x20; },
       {cursor + 1}},
  };
  pixels::IndexedPicture picture{};
  pixels::PictureSources sources;
  pixels::CellMask changed{};
  std::vector<uint32_t> coloured(pixels::kFramePixels), whole(pixels::kFramePixels);
  pixels::UpdatePicture(m.Frame, picture, sources, changed);
  EXPECT_EQ(Marked(changed).size(), static_cast<size_t>(kCells)) << "the first picture: all";
  for (const Step& step : steps) {
    SCOPED_TRACE(step.What);
    step.Change(m);
    const bool blinks = pixels::UpdatePicture(m.Frame, picture, sources, changed);
    EXPECT_EQ(Marked(changed), step.Cells);
    EXPECT_EQ(changed.Any, !step.Cells.empty());
    pixels::ColourPicture(picture, pixels::ColoursOf(m.Frame), coloured.data());
    EXPECT_EQ(blinks, pixels::DrawFrame(m.Frame, whole.data()));
    int wrong = 0;
    for (int i = 0; i < pixels::kFramePixels; ++i) wrong += coloured[i] != whole[i];
    EXPECT_EQ(wrong, 0);
  }
}

TEST(CellMask, AddKeepsTheCellsOfBoth) {
  pixels::CellMask a{}, b{};
  a.Clear();
  b.Clear();
  a.Cell[7] = a.Any = true;
  b.Cell[1999] = b.Any = true;
  a.Add(b);
  EXPECT_EQ(Marked(a), (std::vector<int>{7, 1999}));
  EXPECT_TRUE(a.Any);
  pixels::CellMask none{};
  none.Clear();
  a.Add(none);
  EXPECT_EQ(Marked(a), (std::vector<int>{7, 1999}));
}

// The picture in its colours, scaled whole into w x h.
std::vector<uint32_t> ScaledWhole(const pixels::PictureScaler& scaler,
                                  const pixels::IndexedPicture& picture,
                                  const pixels::PictureColours& colours) {
  std::vector<uint32_t> out(static_cast<size_t>(scaler.Width()) * scaler.Height());
  scaler.ScaleRows(picture, colours, 0, scaler.Height() - 1, out.data(), scaler.Width());
  return out;
}

// At whole multiples of 720 x 400 every dot becomes a sharp block of its colour.
TEST(PictureScaler, WholeMultiplesGiveSharpBlocks) {
  Machine m;
  for (int i = 0; i < kCells; ++i) m.Put(i, static_cast<uint8_t>(i * 7), static_cast<uint8_t>(i));
  pixels::IndexedPicture picture{};
  pixels::PictureSources sources;
  pixels::CellMask changed{};
  pixels::UpdatePicture(m.Frame, picture, sources, changed);
  const pixels::PictureColours colours = pixels::ColoursOf(m.Frame);
  for (const int scale : {1, 2, 3}) {
    SCOPED_TRACE(scale);
    pixels::PictureScaler scaler;
    scaler.SetSize(pixels::kFrameWidth * scale, pixels::kFrameHeight * scale);
    const std::vector<uint32_t> out = ScaledWhole(scaler, picture, colours);
    int wrong = 0;
    for (int y = 0; y < scaler.Height(); ++y)
      for (int x = 0; x < scaler.Width(); ++x)
        wrong += out[static_cast<size_t>(y) * scaler.Width() + x] !=
                 colours.Rgb[picture.Dots[(y / scale) * pixels::kFrameWidth + x / scale]];
    EXPECT_EQ(wrong, 0);
  }
}

// Sizes in between: where a dot and its neighbours share a colour the output is exactly that
// colour; and scaling only the rows a changed cell reaches gives what scaling the whole
// picture anew gives, so a frame that changes a few cells needs no more.
TEST(PictureScaler, ChangedRowsScaledAloneMatchTheWholePictureScaledAnew) {
  struct Size {
    int W, H;
  };
  for (const Size size : {Size{960, 720}, Size{1280, 960}, Size{800, 600}, Size{1000, 333}}) {
    SCOPED_TRACE(std::to_string(size.W) + "x" + std::to_string(size.H));
    Machine m;
    for (int i = 0; i < kCells; i += 3) m.Put(i, static_cast<uint8_t>(i), 0x1F);
    pixels::IndexedPicture picture{};
    pixels::PictureSources sources;
    pixels::CellMask changed{};
    pixels::UpdatePicture(m.Frame, picture, sources, changed);
    const pixels::PictureColours colours = pixels::ColoursOf(m.Frame);
    pixels::PictureScaler scaler;
    scaler.SetSize(size.W, size.H);
    std::vector<uint32_t> shown = ScaledWhole(scaler, picture, colours);

    for (const int cell : {0, 12 * kColumns + 40, kCells - 1}) {
      SCOPED_TRACE(cell);
      m.Put(cell, 0xDB, 0x4E);
      pixels::UpdatePicture(m.Frame, picture, sources, changed);
      int first = -1, last = -1;
      ASSERT_TRUE(scaler.ChangedRows(changed, first, last));
      EXPECT_LE(first, last);
      scaler.ScaleRows(picture, colours, first, last,
                       shown.data() + static_cast<size_t>(first) * size.W, size.W);
      const std::vector<uint32_t> anew = ScaledWhole(scaler, picture, colours);
      int wrong = 0;
      for (size_t i = 0; i < anew.size(); ++i) wrong += shown[i] != anew[i];
      EXPECT_EQ(wrong, 0);
      // The band covers the cell's own rows and not the whole picture.
      const int row = cell / kColumns;
      EXPECT_LE(first, row * 16 * size.H / pixels::kFrameHeight + 1);
      EXPECT_GE(last, ((row + 1) * 16 * size.H - 1) / pixels::kFrameHeight - 1);
      EXPECT_LT(last - first, size.H / 4);
    }
    pixels::CellMask none{};
    none.Clear();
    int first = 0, last = 0;
    EXPECT_FALSE(scaler.ChangedRows(none, first, last));
  }
}

// Sharp at every size: an output pixel holds the frame dots it covers in their shares (the
// frame enlarged with sharp dots, the rest smoothed by area), so only the one pixel on the edge
// of two dots blends them, and a one-dot line is as wide as every other, its ink the scale
// exactly, wherever it stands.
TEST(PictureScaler, EveryDotKeepsItsWidthAndOnlyItsEdgePixelBlends) {
  for (const int w : {720, 800, 1000, 1200, 1440, 1600, 1920, 2160}) {
    const int h = w * 3 / 4;
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    pixels::PictureScaler scaler;
    scaler.SetSize(w, h);
    for (const auto& [n, frame] : {std::pair{w, pixels::kFrameWidth}, {h, pixels::kFrameHeight}}) {
      const bool columns = n == w;
      std::vector<int> blends(frame, 0);  // the pixels blending dot d with d + 1
      for (int i = 0; i < n; ++i) {
        const pixels::PictureScaler::Tap& t = columns ? scaler.ColumnTap(i) : scaler.RowTap(i);
        const double from = double(i) * frame / n, to = double(i + 1) * frame / n;
        ASSERT_EQ(t.First, int(from)) << i;
        const double share = std::max(0.0, to - (t.First + 1)) / (to - from);
        EXPECT_NEAR(t.Weight, share * 256, 1.0) << i;
        if (t.Weight) {
          EXPECT_EQ(t.Second, t.First + 1) << i;
          ++blends[t.First];
        }
      }
      EXPECT_LE(*std::max_element(blends.begin(), blends.end()), 1) << columns;
      if (n % frame == 0) {
        EXPECT_EQ(std::count(blends.begin(), blends.end(), 0), frame) << "a whole multiple";
      }
    }
    pixels::PictureColours colours{};
    colours.Rgb[0] = 0xFF000000u;
    colours.Rgb[15] = 0xFFFFFFFFu;
    std::vector<uint32_t> out(static_cast<size_t>(w) * h);
    for (const int line : {100, 101, 102, 103, 104, 105, 106, 107, 108}) {
      SCOPED_TRACE(line);
      pixels::IndexedPicture picture{};
      for (int y = 0; y < pixels::kFrameHeight; ++y)
        picture.Dots[y * pixels::kFrameWidth + line] = 15;
      scaler.ScaleRows(picture, colours, 0, h - 1, out.data(), w);
      double ink = 0;
      int touched = 0;
      for (int x = 0; x < w; ++x) {
        const uint32_t red = out[static_cast<size_t>(h / 2) * w + x] >> 16 & 0xFF;
        ink += red / 255.0;
        touched += red != 0;
      }
      EXPECT_NEAR(ink, double(w) / pixels::kFrameWidth, 0.02);
      EXPECT_LE(touched, (w + pixels::kFrameWidth - 1) / pixels::kFrameWidth + 1);
    }
  }
}

TEST(PictureScaler, UniformAreasKeepTheirColourExactly) {
  Machine m;
  // Left half of the screen a solid block, the right half blank in blue.
  for (int line = 0; line < 32; ++line) {
    m.Font[0xDB * 32 + line] = 0xFF;
    m.Font[' ' * 32 + line] = 0;
  }
  for (int i = 0; i < kCells; ++i) m.Put(i, i % kColumns < 40 ? 0xDB : ' ', 0x1C);
  pixels::IndexedPicture picture{};
  pixels::PictureSources sources;
  pixels::CellMask changed{};
  m.Frame.Cursor.StartLine = 0x20;
  pixels::UpdatePicture(m.Frame, picture, sources, changed);
  const pixels::PictureColours colours = pixels::ColoursOf(m.Frame);
  pixels::PictureScaler scaler;
  scaler.SetSize(1000, 750);
  const std::vector<uint32_t> out = ScaledWhole(scaler, picture, colours);
  int wrong = 0;
  for (int y = 0; y < 750; ++y)
    for (int x = 0; x < 1000; ++x) {
      const uint32_t p = out[static_cast<size_t>(y) * 1000 + x];
      if (x < 490) wrong += p != colours.Rgb[12];
      if (x > 510) wrong += p != colours.Rgb[1];
    }
  EXPECT_EQ(wrong, 0);
}

}  // namespace
