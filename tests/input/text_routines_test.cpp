// The text routines of the typed fields, and saving and restoring screen cells.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "input/typed_fields.h"
#include "input_fixture.h"
#include "platform/ports.h"

namespace input_test {
namespace {

std::string Str(const String& s) {
  return std::string(s.view());
}

// ---- CenterPad ----

struct PadCase {
  const char* Name;
  std::string Text;
  int Width;
  std::string Expected;
};

class CenterPadTest : public ::testing::TestWithParam<PadCase> {};

TEST_P(CenterPadTest, TextIsCentredOrItsMiddleKept) {
  const PadCase& c = GetParam();
  EXPECT_EQ(Str(CenterPad(String(c.Text), static_cast<uint8_t>(c.Width), '*')), c.Expected);
}

// Character i is the digit i % 10, so losing a character in front gives another text than losing
// one at the end: Digits(82) without both ends starts with 1 and ends with 0.
std::string Digits(int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += static_cast<char>('0' + i % 10);
  return text;
}

// Spare width is halved and the odd cell goes right: 80 - 67 = 13 gives 6 and 7. Surplus text is
// halved the same way, so 81 characters lose none in front and one at the end, and seven letters
// in width 3 lose two on each side.
INSTANTIATE_TEST_SUITE_P(
    Cases, CenterPadTest,
    ::testing::Values(PadCase{"EvenSpace", "abc", 7, "**abc**"},
                      PadCase{"OddSpaceGoesRight", "ab", 7, "**ab***"},
                      PadCase{"Empty", "", 3, "***"}, PadCase{"ZeroWidth", "abc", 0, ""},
                      PadCase{"Exact", "abc", 3, "abc"},
                      PadCase{"FortyIntoEighty", std::string(40, 'x'), 80,
                              std::string(20, '*') + std::string(40, 'x') + std::string(20, '*')},
                      PadCase{"SixtySevenIntoEighty", std::string(67, 'x'), 80,
                              std::string(6, '*') + std::string(67, 'x') + std::string(7, '*')},
                      PadCase{"EightyOneDropsTheLast", Digits(81), 80, Digits(80)},
                      PadCase{"EightyTwoDropsFirstAndLast", Digits(82), 80, Digits(81).substr(1)},
                      PadCase{"LongerKeepsTheMiddle", "abcdefg", 3, "cde"}),
    [](const auto& info) { return std::string(info.param.Name); });

// The characters @, ` and { stand directly beside the letter ranges in ASCII and catch a range
// check that is off by one; the two bytes above 127 have to pass unchanged.
TEST(TextRoutines, UpperCaseTurnsOnlySmallLetters) {
  EXPECT_EQ(Str(UpperCase("abc XYZ 019 {}`@ \x84\xE1z")), "ABC XYZ 019 {}`@ \x84\xE1Z");
  EXPECT_EQ(Str(UpperCase("")), "");
}

TEST(TextRoutines, IntToStrGivesDigitsAndSign) {
  EXPECT_EQ(Str(IntToStr(0)), "0");
  EXPECT_EQ(Str(IntToStr(7)), "7");
  EXPECT_EQ(Str(IntToStr(-5)), "-5");
  EXPECT_EQ(Str(IntToStr(100)), "100");
  EXPECT_EQ(Str(IntToStr(32767)), "32767");
  EXPECT_EQ(Str(IntToStr(-32768)), "-32768");
  EXPECT_EQ(Str(IntToStr(INT32_MAX)), "2147483647");
  // The magnitude of INT32_MIN does not fit in an int32_t, so its digits cannot come from simply
  // negating the value.
  EXPECT_EQ(Str(IntToStr(INT32_MIN)), "-2147483648");
}

// ---- screen cells ----

class ScreenCellsTest : public InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    for (int i = 0; i < 2000; ++i) pc::PokeW(pc::kColourTextSegment, i * 2, Pattern(i));
  }
  // 37 is odd, so the 2000 cells keep distinct values even where the mask wraps them, from cell
  // 1771 on, and a cell copied to the wrong place shows.
  static uint16_t Pattern(int cell) { return static_cast<uint16_t>((cell * 37 + 11) & 0xFFFF); }
  // Columns and rows count from 1: column 80 of row 25 is at 24 * 160 + 79 * 2 = 3998, the last
  // cell.
  static uint16_t Cell(int col, int row) {
    return pc::PeekW(pc::kColourTextSegment,
                     static_cast<uint16_t>((row - 1) * 160 + (col - 1) * 2));
  }
  static bool NothingPastTheScreen() {
    const uint8_t* past = pc::RamAt(pc::Linear(pc::kColourTextSegment, 4000));
    for (int i = 0; i < 4096; ++i)
      if (past[i] != 0) return false;
    return true;
  }
};

TEST_F(ScreenCellsTest, SaveRectKeepsRowAfterRowAndRestoreRectPutsItBack) {
  uint16_t buffer[8];
  // Both corners are inclusive: 4 columns by 2 rows fill the 8 cells exactly, and row 4 starts at
  // index 4.
  SaveRect(5, 3, 8, 4, buffer);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(buffer[i], Cell(5 + i, 3));
    EXPECT_EQ(buffer[4 + i], Cell(5 + i, 4));
  }
  const std::string before = ScreenBytes();
  WriteAt(1, 3, 0x4E, String(std::string(160, '#')));
  RestoreRect(5, 3, 8, 4, buffer);
  const std::string after = ScreenBytes();
  // Only the rectangle is back; the rest of the two rows keeps what was written.
  for (int col = 1; col <= 80; ++col) {
    const bool inside = col >= 5 && col <= 8;
    EXPECT_EQ(Cell(col, 3) == Pattern(2 * 80 + col - 1), inside) << col;
  }
  EXPECT_EQ(after.substr(4 * 160), before.substr(4 * 160));
}

TEST_F(ScreenCellsTest, EmptyRectanglesTouchNothing) {
  std::vector<uint16_t> buffer(4, 0xABCD);
  // A bottom above the top, or a right edge before the left one, means an empty rectangle. The
  // corners are not swapped, which here would ask for 8 cells of a buffer of 4.
  SaveRect(5, 4, 8, 3, buffer.data());
  SaveRect(8, 3, 5, 3, buffer.data());
  EXPECT_EQ(buffer, std::vector<uint16_t>(4, 0xABCD));
  const std::string before = ScreenBytes();
  RestoreRect(5, 4, 8, 3, buffer.data());
  EXPECT_EQ(ScreenBytes(), before);
}

TEST_F(ScreenCellsTest, RectangleOverTheScreenEdgeIsClipped) {
  // Columns 78..83 and rows 24..27: only columns 78..80 of rows 24 and 25 exist.
  std::vector<uint16_t> buffer(6 * 4, 0xABCD);
  // The buffer keeps the layout of the unclipped rectangle, 6 cells a row: index 3 is column 81, 6
  // starts row 25 and 12 starts row 26. Places for cells off the screen stay as they were.
  SaveRect(78, 24, 83, 27, buffer.data());
  EXPECT_EQ(buffer[0], Cell(78, 24));
  EXPECT_EQ(buffer[2], Cell(80, 24));
  EXPECT_EQ(buffer[3], 0xABCD);
  EXPECT_EQ(buffer[6], Cell(78, 25));
  EXPECT_EQ(buffer[12], 0xABCD);

  std::vector<uint16_t> marks(6 * 4, 0x1111);
  RestoreRect(78, 24, 83, 27, marks.data());
  EXPECT_EQ(Cell(80, 25), 0x1111);
  // Column 81 of row 24 would be at offset 23 * 160 + 160 = 3840, which is this cell.
  EXPECT_EQ(Cell(1, 25), Pattern(24 * 80));  // nothing wrapped into the next row
  EXPECT_TRUE(NothingPastTheScreen());
}

TEST_F(ScreenCellsTest, CellsPastTheScreenAreNotCopied) {
  std::vector<uint16_t> buffer(10, 0x2222);
  // From offset 3990 only 5 of the 10 cells lie before 4000, columns 76 to 80 of the last row.
  WriteScreenCells(buffer.data(), 3990, 10);
  EXPECT_EQ(Cell(76, 25), 0x2222);
  EXPECT_EQ(Cell(80, 25), 0x2222);
  EXPECT_TRUE(NothingPastTheScreen());
  std::vector<uint16_t> read(10, 0x3333);
  // Two cells are left from offset 3996, so index 2 and what follows keep their old value.
  ReadScreenCells(3996, read.data(), 10);
  EXPECT_EQ(read[1], 0x2222);
  EXPECT_EQ(read[2], 0x3333);
}

TEST_F(ScreenCellsTest, SnowCheckCopiesCellByCellAndEnablesInterruptsAgain) {
  VideoState.SnowCheck = 1;
  uint16_t buffer[80];
  SaveRect(1, 10, 80, 10, buffer);
  for (int col = 1; col <= 80; ++col) EXPECT_EQ(buffer[col - 1], Cell(col, 10));
  // Checked after the save and again after the restore, so that neither can hide the other leaving
  // interrupts off.
  EXPECT_TRUE(pc::InterruptFlag());
  const std::string before = ScreenBytes();
  WriteAt(1, 10, 0x4E, String(std::string(80, '#')));
  RestoreRect(1, 10, 80, 10, buffer);
  EXPECT_EQ(ScreenBytes(), before);
  EXPECT_TRUE(pc::InterruptFlag());
}

// ---- a message over the screen ----

TEST_F(ScreenCellsTest, MessageIsCutToItsRowAndPutBack) {
  const std::string before = ScreenBytes();
  Keys({"x"});
  KeyCode key = 0;
  // From column 60 there is room for 80 - 60 + 1 = 21 of the 80 letters. The expected attribute is
  // 4 * 16 + 15 = 0x4F.
  ShowMessage(60, 25, 15, 4, String(std::string(80, 'M')), key);
  EXPECT_EQ(key, 'x');
  const Snapshot& during = host_.BeforeKey.at(0);
  EXPECT_EQ(during.Text(60, 25, 21), std::string(21, 'M'));
  EXPECT_EQ(during.Attr(60, 25), 0x4F);
  EXPECT_EQ(during.Screen.substr(0, 24 * 160 + 59 * 2), before.substr(0, 24 * 160 + 59 * 2));
  EXPECT_EQ(ScreenBytes(), before);
  EXPECT_TRUE(NothingPastTheScreen());
}

TEST_F(ScreenCellsTest, MessageOffTheScreenShowsNothingButTakesAKey) {
  const std::string before = ScreenBytes();
  Keys({"x"});
  KeyCode key = 0;
  ShowMessage(1, 0, 15, 4, "hello", key);
  EXPECT_EQ(key, 'x');
  // Compared as it was during the wait for the key, since a message drawn and then put back would
  // leave no trace afterwards.
  EXPECT_EQ(host_.BeforeKey.at(0).Screen, before);
  EXPECT_TRUE(NothingPastTheScreen());
}

TEST_F(ScreenCellsTest, MessageDoesNotMoveTheCursor) {
  PlaceCursor(7, 9);
  Keys({"x"});
  KeyCode key = 0;
  ShowMessage(1, 25, 12, 0, "hello", key);
  EXPECT_EQ(host_.BeforeKey.at(0).Cursor.Column, 7);
  EXPECT_EQ(host_.BeforeKey.at(0).Cursor.Row, 9);
}

TEST_F(ScreenCellsTest, RangeMessageIsCutToEightyBeforeCentring) {
  Keys({"x"});
  KeyCode key = 0;
  ShowRangeError(25, String(std::string(40, '1')), String(std::string(40, '2')), key);
  // The whole text has 143 characters, and its first 80 end with three of the 2s. Centring it
  // uncut by the CenterPad rule would drop 31 characters from the front.
  const std::string full = "Error value must be in the range " + std::string(40, '1') + " to " +
                           std::string(40, '2') + " - press any key to resume";
  EXPECT_EQ(host_.BeforeKey.at(0).Text(1, 25, 80), full.substr(0, 80));
}

}  // namespace
}  // namespace input_test
