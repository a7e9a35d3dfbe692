// The direct screen writer over the virtual PC's text memory.
#include "screen/screen_writer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "hosts/headless/headless.h"
#include "platform/clock.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "platform/ports.h"

namespace {

class ScreenWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::ResetMachine(host_, {});
    VideoState = {};
    InitScreenWriter();
    // A known background: every cell '.' in attribute 07h.
    for (int i = 0; i < 2000; ++i) pc::PokeW(pc::kColourTextSegment, i * 2, 0x072E);
  }

  static uint8_t Char(int col, int row) { return pc::TextMemory()[Offset(col, row)]; }
  static uint8_t Attr(int col, int row) { return pc::TextMemory()[Offset(col, row) + 1]; }
  static int Offset(int col, int row) { return (row - 1) * 160 + (col - 1) * 2; }
  // The characters of a row from col on, as text.
  static std::string Text(int col, int row, int length) {
    std::string text;
    for (int i = 0; i < length; ++i) text += static_cast<char>(Char(col + i, row));
    return text;
  }
  static std::array<uint8_t, 4000> Snapshot() {
    std::array<uint8_t, 4000> cells;
    std::memcpy(cells.data(), pc::TextMemory(), cells.size());
    return cells;
  }

  headless::VirtualHost host_;
};

TEST_F(ScreenWriterTest, WriteAtStoresCharactersWithTheAttributeAndWrapsAtColumn80) {
  WriteAt(79, 1, 0x1E, "abc");
  EXPECT_EQ(Char(79, 1), 'a');
  EXPECT_EQ(Char(80, 1), 'b');
  EXPECT_EQ(Char(1, 2), 'c');
  EXPECT_EQ(Attr(79, 1), 0x1E);
  EXPECT_EQ(Attr(80, 1), 0x1E);
  EXPECT_EQ(Attr(1, 2), 0x1E);
  EXPECT_EQ(Char(78, 1), '.');
  EXPECT_EQ(Char(2, 2), '.');
  EXPECT_EQ(Attr(2, 2), 0x07);

  auto before = Snapshot();
  WriteAt(10, 10, 0x4F, "");
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(ScreenWriterTest, WriteAtTakesLongTextsWhole) {
  String text;
  for (int i = 0; i < 255; ++i) text.Append(static_cast<uint8_t>('A' + i % 26));
  WriteAt(1, 3, 0x07, text);
  EXPECT_EQ(Text(1, 3, 3), "ABC");
  EXPECT_EQ(Char(15, 6), 'A' + 254 % 26);  // cell 255: row 3 + 3 rows, column 15
  EXPECT_EQ(Char(16, 6), '.');
}

TEST_F(ScreenWriterTest, CellsOffTheScreenAreDroppedAndNothingOutsideItIsTouched) {
  // Sentinels just before and just after the 4000 bytes of the screen.
  pc::PokeW(pc::kColourTextSegment - 1, 0x000E, 0xA55A);
  pc::PokeW(pc::kColourTextSegment, 4000, 0x5AA5);

  WriteAt(79, 25, 0x70, "wxyz");
  EXPECT_EQ(Char(79, 25), 'w');
  EXPECT_EQ(Char(80, 25), 'x');
  auto before = Snapshot();
  WriteAt(1, 26, 0x70, "off");
  WriteAt(200, 25, 0x70, "off");
  WriteAt(1, 0, 0x70, "off");
  WriteAt(255, 255, 0x70, "off");
  EXPECT_EQ(Snapshot(), before);

  DrawBox(1, 0, 80, 26, 15, 1, 1);  // top and bottom rows lie off the screen, the sides on it
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(Char(1, row), 179);
    EXPECT_EQ(Char(80, row), 179);
  }
  EXPECT_EQ(Char(2, 1), '.');
  EXPECT_EQ(Char(79, 25), 'w');
  ClearBox(1, 24, 80, 30, 0, 7);
  EXPECT_EQ(Text(1, 25, 80), std::string(80, ' '));

  EXPECT_EQ(pc::PeekW(pc::kColourTextSegment - 1, 0x000E), 0xA55A);
  EXPECT_EQ(pc::PeekW(pc::kColourTextSegment, 4000), 0x5AA5);
}

TEST_F(ScreenWriterTest, WriteColoredCutsTextsTo80Characters) {
  WriteColored(1, 1, 14, 1, std::string(100, 'x').c_str());
  EXPECT_EQ(Text(1, 1, 80), std::string(80, 'x'));
  EXPECT_EQ(Attr(80, 1), 0x1E);
  EXPECT_EQ(Char(1, 2), '.');
  EXPECT_EQ(Attr(1, 2), 0x07);
}

TEST_F(ScreenWriterTest, WriteCenteredPlacesTheTextAndLeavesTheFreeColumns) {
  struct Case {
    uint8_t left, right;
    const char* text;
    int start;
  };
  const Case cases[] = {
      {2, 17, "abcde", 7},    // 11 free columns: 5 left, 6 right
      {2, 18, "abcde", 8},    // 12 free: 6 and 6
      {28, 52, "About", 38},  // 20 free: 10 and 10
      {2, 6, "abcde", 2},     // exactly as wide
      {2, 4, "abcdefg", 2},   // wider: starts at the left and runs past the right
      {10, 5, "ab", 10},      // an empty span
      {1, 80, "x", 40},       // 79 free: 39 left, 40 right
  };
  for (const Case& c : cases) {
    SetUp();
    std::string text = c.text;
    WriteCentered(c.left, c.right, 5, 15, 4, c.text);
    SCOPED_TRACE(std::string(c.text) + " between " + std::to_string(c.left) + " and " +
                 std::to_string(c.right));
    EXPECT_EQ(Text(c.start, 5, static_cast<int>(text.size())), text);
    EXPECT_EQ(Attr(c.start, 5), 0x4F);
    EXPECT_EQ(Char(c.start - 1, 5), '.');
    EXPECT_EQ(Attr(c.start - 1, 5), 0x07);
    EXPECT_EQ(Char(c.start + static_cast<int>(text.size()), 5), '.');
  }
}

TEST(MakeAttrTest, JoinsForegroundAndBackground) {
  struct Case {
    uint8_t fore, back, attr;
  };
  const Case cases[] = {
      {14, 1, 0x1E}, {15, 8, 0x8F},   {16, 0, 0x10},      {128, 0, 0x80},
      {0, 15, 0xF0}, {7, 0x17, 0x77}, {0xFF, 0xFF, 0xFF}, {0, 0, 0x00},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MakeAttr(c.fore, c.back), c.attr) << int(c.fore) << "," << int(c.back);
  }
}

TEST(RepeatCharTest, RepeatsUpTo80AndGivesOneCopyAbove) {
  struct Case {
    uint8_t count;
    int length;
  };
  const Case cases[] = {{0, 0}, {1, 1}, {25, 25}, {80, 80}, {81, 1}, {255, 1}};
  for (const Case& c : cases) {
    String80 text = RepeatChar(c.count, 177);
    EXPECT_EQ(text.size(), c.length) << int(c.count);
    for (int i = 0; i < text.size(); ++i) EXPECT_EQ(text[i], 177);
  }
}

TEST_F(ScreenWriterTest, ClearBoxFillsWithBlanksAndStopsAtColumn80) {
  ClearBox(70, 2, 100, 3, 15, 1);
  EXPECT_EQ(Text(70, 2, 11), std::string(11, ' '));
  EXPECT_EQ(Attr(80, 3), 0x1F);
  EXPECT_EQ(Char(69, 2), '.');
  EXPECT_EQ(Char(1, 3), '.');  // no wrap into the next rows
  EXPECT_EQ(Char(1, 4), '.');
  EXPECT_EQ(Char(70, 4), '.');

  auto before = Snapshot();
  ClearBox(5, 10, 20, 9, 15, 1);  // top below bottom
  ClearBox(5, 10, 4, 12, 15, 1);  // right = left - 1
  EXPECT_EQ(Snapshot(), before);

  ClearBox(5, 10, 2, 11, 15, 1);  // right < left - 1: one blank at left per row
  EXPECT_EQ(Char(5, 10), ' ');
  EXPECT_EQ(Char(5, 11), ' ');
  EXPECT_EQ(Char(6, 10), '.');
  EXPECT_EQ(Char(4, 10), '.');
  EXPECT_EQ(Char(5, 12), '.');
}

TEST_F(ScreenWriterTest, DrawBoxDrawsEachStyleOnTheBorderOnly) {
  struct Style {
    int16_t style;
    uint8_t tl, tr, bl, br, edge, side;
  };
  const Style styles[] = {
      {0, 32, 32, 32, 32, 32, 32},           {1, 218, 191, 192, 217, 196, 179},
      {2, 201, 187, 200, 188, 205, 186},     {3, 214, 183, 211, 189, 196, 186},
      {4, 213, 184, 212, 190, 205, 179},     {177, 177, 177, 177, 177, 177, 177},
      {0x1B0, 176, 176, 176, 176, 176, 176},
  };
  for (const Style& s : styles) {
    SetUp();
    SCOPED_TRACE(s.style);
    DrawBox(10, 5, 15, 8, 14, 4, s.style);
    EXPECT_EQ(Char(10, 5), s.tl);
    EXPECT_EQ(Char(15, 5), s.tr);
    EXPECT_EQ(Char(10, 8), s.bl);
    EXPECT_EQ(Char(15, 8), s.br);
    for (int col = 11; col <= 14; ++col) {
      EXPECT_EQ(Char(col, 5), s.edge);
      EXPECT_EQ(Char(col, 8), s.edge);
    }
    for (int row = 6; row <= 7; ++row) {
      EXPECT_EQ(Char(10, row), s.side);
      EXPECT_EQ(Char(15, row), s.side);
      EXPECT_EQ(Text(11, row, 4), "....");  // the inside is untouched
    }
    EXPECT_EQ(Attr(10, 5), 0x4E);
    EXPECT_EQ(Attr(15, 7), 0x4E);
    EXPECT_EQ(Char(16, 5), '.');
    EXPECT_EQ(Char(9, 6), '.');
    EXPECT_EQ(Char(10, 9), '.');
  }
}

TEST_F(ScreenWriterTest, DrawBoxDegenerateFrames) {
  DrawBox(10, 2, 11, 4, 7, 0, 1);  // right = left + 1: the corners side by side
  EXPECT_EQ(Text(10, 2, 3), "\xDA\xBF.");
  EXPECT_EQ(Text(10, 3, 3), "\xB3\xB3.");
  EXPECT_EQ(Text(10, 4, 3), "\xC0\xD9.");

  DrawBox(20, 6, 24, 7, 7, 0, 1);  // bottom = top + 1: no side cells
  EXPECT_EQ(Text(20, 6, 5), "\xDA\xC4\xC4\xC4\xBF");
  EXPECT_EQ(Text(20, 7, 5), "\xC0\xC4\xC4\xC4\xD9");
  EXPECT_EQ(Char(20, 8), '.');

  DrawBox(30, 9, 33, 9, 7, 0, 2);  // bottom = top: the bottom row drawn over the top row
  EXPECT_EQ(Text(30, 9, 4), "\xC8\xCD\xCD\xBC");
  EXPECT_EQ(Char(30, 10), '.');

  DrawBox(40, 12, 40, 13, 7, 0, 1);  // right = left: a one-character edge after the corner
  EXPECT_EQ(Char(40, 12), 191);      // the top-right corner lands on the top-left one
  EXPECT_EQ(Char(41, 12), 196);
  EXPECT_EQ(Char(42, 12), '.');
}

TEST_F(ScreenWriterTest, DrawFilledBoxClearsTheInside) {
  DrawFilledBox(3, 3, 8, 6, 15, 1, 1);
  EXPECT_EQ(Text(3, 3, 6), "\xDA\xC4\xC4\xC4\xC4\xBF");
  EXPECT_EQ(Text(3, 4, 6), "\xB3    \xB3");
  EXPECT_EQ(Text(3, 5, 6), "\xB3    \xB3");
  EXPECT_EQ(Text(3, 6, 6), "\xC0\xC4\xC4\xC4\xC4\xD9");
  EXPECT_EQ(Attr(5, 5), 0x1F);
  EXPECT_EQ(Char(9, 4), '.');
}

TEST_F(ScreenWriterTest, ColourVgaStartWritesToB800WithoutSnowCheck) {
  EXPECT_EQ(VideoState.AdapterSegment, 0xB800);
  EXPECT_EQ(VideoState.ScreenSegment, 0xB800);
  EXPECT_EQ(VideoState.ScreenOffset, 0);
  EXPECT_EQ(VideoState.SnowCheck, 0);
}

TEST_F(ScreenWriterTest, ColourAdapterThatIsNoEgaOrVgaGetsTheSnowCheck) {
  pc::ResetMachine(host_, {.EgaOrVga = false});
  VideoState = {};
  InitScreenWriter();
  EXPECT_EQ(VideoState.AdapterSegment, 0xB800);
  EXPECT_EQ(VideoState.SnowCheck, 1);
}

TEST_F(ScreenWriterTest, MonochromeStartWritesToB000) {
  pc::PokeB(pc::kBiosDataSegment, 0x49, 7);
  VideoState = {};
  InitScreenWriter();
  EXPECT_EQ(VideoState.AdapterSegment, 0xB000);
  EXPECT_EQ(VideoState.ScreenSegment, 0xB000);
  EXPECT_EQ(VideoState.ScreenOffset, 0);
  EXPECT_EQ(VideoState.SnowCheck, 0);

  WriteColored(80, 1, 15, 0, "mx");
  const uint8_t* mono = pc::RamAt(pc::Linear(pc::kMonoTextSegment, 0));
  EXPECT_EQ(mono[158], 'm');
  EXPECT_EQ(mono[159], 0x0F);
  EXPECT_EQ(mono[160], 'x');
  EXPECT_EQ(Char(80, 1), '.');  // the colour memory is not written
}

// With the snow check on, each cell waits for the display's retrace with interrupts off, and
// is still stored whole with interrupts enabled again after it.
TEST_F(ScreenWriterTest, SnowCheckStoresEachCellDuringARetrace) {
  VideoState.SnowCheck = 1;
  // Start just after a vertical retrace, while the display draws: the first cell must wait.
  while (!(pc::PortIn(0x3DA) & 0x08)) {
  }
  while (pc::PortIn(0x3DA) & 0x08) {
  }
  uint64_t start = pc::NowMicros();
  WriteAt(40, 12, 0x1F, "S");
  EXPECT_GT(pc::NowMicros(), start);
  EXPECT_TRUE(pc::DisplayBlank(pc::NowMicros()));
  EXPECT_TRUE(pc::InterruptFlag());
  EXPECT_EQ(Char(40, 12), 'S');
  EXPECT_EQ(Attr(40, 12), 0x1F);

  WriteAt(1, 1, 0x1F, String(RepeatChar(80, 'S')));
  ClearBox(1, 2, 80, 25, 14, 1);
  EXPECT_EQ(Text(1, 1, 80), std::string(80, 'S'));
  EXPECT_EQ(Attr(80, 1), 0x1F);
  EXPECT_EQ(Text(1, 25, 80), std::string(80, ' '));
  EXPECT_EQ(Attr(40, 25), 0x1E);
  EXPECT_TRUE(pc::InterruptFlag());
}

// A snow-checked row of 80 cells waits for 80 horizontal retraces, about 80 scan lines, not
// for a vertical retrace per cell.
TEST_F(ScreenWriterTest, SnowCheckedRowTakesAboutAScanLinePerCell) {
  VideoState.SnowCheck = 1;
  const double line = static_cast<double>(pc::kFrameMicros) / pc::kLinesPerFrame;
  uint64_t start = pc::NowMicros();
  WriteAt(1, 3, 0x1F, String(RepeatChar(80, 'R')));
  double lines = static_cast<double>(pc::NowMicros() - start) / line;
  EXPECT_EQ(Text(1, 3, 80), std::string(80, 'R'));
  EXPECT_GE(lines, 60.0);
  EXPECT_LE(lines, 82.0);
}

}  // namespace
