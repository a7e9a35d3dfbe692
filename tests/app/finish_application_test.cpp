// The end of a completed application, headless: the thanks page until Enter, the board page
// until a key or its time-out, then a cleared screen and exit code 0.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "app/program_exits.h"
#include "app/program_start.h"
#include "hosts/headless/headless.h"
#include "input/cursor.h"
#include "input/key_reader.h"
#include "input/line_editor.h"
#include "screen/palette_fader.h"
#include "screen/screen_images.h"
#include "screen/screen_writer.h"

namespace {

using Dac = std::array<uint8_t, 768>;

bool ShowsImage(const headless::Session& s, const ScreenImage& image) {
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      int at = ((row - 1) * 80 + col - 1) * 2;
      if (s.CharAt(col, row) != image.Cells[at] || s.AttrAt(col, row) != image.Cells[at + 1])
        return false;
    }
  }
  return true;
}

// A run that starts as the program does and goes straight to the end of an application, as a
// form does once the report is written.
void StartThenFinish() {
  InitScreenWriter();
  KeyReaderStart();
  CursorStart();
  EditorStart();
  HorizontalDeadZone = 4;
  StartUp();
  CursorOff();
  SavePalette();
  CursorUnderline();  // a form shows the cursor; the end hides it again
  FinishApplication();
}

class FinishApplicationTest : public ::testing::Test {
 protected:
  void ToThanks() {
    ASSERT_TRUE(s_.WaitForText("VeQ Application Generator 1.21", 1, 1));
    palette_ = s_.Dac();
    ASSERT_TRUE(s_.RunUntil([&] { return ShowsImage(s_, ThanksScreen) && s_.Dac() == palette_; },
                            10000, "the thanks page"));
    ASSERT_TRUE(s_.WaitUntilIdle());
    EXPECT_EQ(s_.Cursor().StartLine, 14);  // hidden
    EXPECT_EQ(s_.Cursor().EndLine, 0);
  }
  // Presses Enter on the thanks page; returns the virtual time the board page stood in full.
  uint64_t ToBoard() {
    s_.Key("Enter");
    EXPECT_TRUE(s_.RunUntil([&] { return ShowsImage(s_, BoardScreen) && s_.Dac() == palette_; },
                            10000, "the board page"));
    return s_.NowMicros();
  }
  // What the end leaves: every cell blank in white on black, the underline cursor at column 1,
  // row 1, the saved palette, exit code 0.
  void ExpectClearedEnd() {
    ASSERT_EQ(s_.WaitForExit(), 0);
    for (int row = 1; row <= 25; ++row) {
      EXPECT_EQ(s_.RowText(row), std::string(80, ' ')) << "row " << row;
      for (int col = 1; col <= 80; col += 79) EXPECT_EQ(s_.AttrAt(col, row), 0x0F);
    }
    headless::CursorInfo cursor = s_.Cursor();
    EXPECT_EQ(cursor.Column, 1);
    EXPECT_EQ(cursor.Row, 1);
    EXPECT_EQ(cursor.StartLine, 6);
    EXPECT_EQ(cursor.EndLine, 7);
    EXPECT_EQ(s_.Dac(), palette_);
  }

  headless::Session s_{StartThenFinish};
  Dac palette_{};
};

TEST_F(FinishApplicationTest, OnlyEnterLeavesTheThanksPageAndAKeyEndsTheBoardPage) {
  ToThanks();
  // Not Enter: Esc, Space, letters, arrows, and an extended key whose second byte is 13.
  s_.Keys({"Esc", "Space", "q", "Up", "Left", "F10"});
  s_.PushKey(0, 13);
  s_.Advance(5000);
  EXPECT_TRUE(ShowsImage(s_, ThanksScreen));
  EXPECT_FALSE(s_.Exited());

  uint64_t board = ToBoard();
  s_.Advance(20000);
  EXPECT_TRUE(ShowsImage(s_, BoardScreen));
  EXPECT_EQ(s_.Dac(), palette_);
  s_.Key("x");
  ASSERT_TRUE(s_.RunUntil([&] { return s_.Dac() != palette_; }, 1000, "the last fade out"));
  EXPECT_LT(s_.NowMicros() - board, 20200000u);
  ExpectClearedEnd();
}

TEST_F(FinishApplicationTest, TheBoardPageEndsByItselfAfterItsWait) {
  ToThanks();
  uint64_t board = ToBoard();
  ASSERT_TRUE(s_.RunUntil([&] { return s_.Dac() != palette_; }, 40000, "the last fade out"));
  uint64_t shown = s_.NowMicros() - board;
  EXPECT_GE(shown, 29800000u);
  EXPECT_LE(shown, 30100000u);
  ExpectClearedEnd();
}

}  // namespace
