// The position menu in the whole program, headless: the selection and its wrap, the chirp, Esc
// back to the main menu, the button's press and what it starts, and the mouse over the buttons.
#include "app/position_menu.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "app/menu_input.h"
#include "app/program_start.h"
#include "hosts/headless/headless.h"
#include "platform/mouse_driver.h"
#include "screen/screen_images.h"

namespace {

struct Label {
  const char* Text;
  int Col;
};
const Label kLabels[8] = {
    {"ANSi Artist", 13}, {"VGA Artist", 13}, {"Coder", 16},      {"Courier", 15},
    {"Literature", 13},  {"Musician", 14},   {"Dist. Site", 13}, {"QUiT", 16},
};
constexpr uint8_t kSelected = 0x7E;   // yellow on light grey
constexpr uint8_t kLabelAttr = 0x71;  // blue on light grey

int LabelRow(int k) {
  return 3 * k - 1;
}

uint8_t ImageChar(int col, int row) {
  return PositionMenuScreen.Cells[((row - 1) * 80 + col - 1) * 2];
}
uint8_t ImageAttr(int col, int row) {
  return PositionMenuScreen.Cells[((row - 1) * 80 + col - 1) * 2 + 1];
}

bool LabelIn(const headless::Session& s, int k, uint8_t attr) {
  const Label& l = kLabels[k - 1];
  const int n = static_cast<int>(std::string_view(l.Text).size());
  if (s.TextAt(l.Col, LabelRow(k), n) != l.Text) return false;
  for (int i = 0; i < n; ++i)
    if (s.AttrAt(l.Col + i, LabelRow(k)) != attr) return false;
  return true;
}

// Button k's label in yellow and every other cell as the image has it (no pointer shown).
bool ShowsMenu(const headless::Session& s, int k) {
  if (!LabelIn(s, k, kSelected)) return false;
  const Label& l = kLabels[k - 1];
  const int n = static_cast<int>(std::string_view(l.Text).size());
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      if (row == LabelRow(k) && col >= l.Col && col < l.Col + n) continue;
      if (s.CharAt(col, row) != ImageChar(col, row) || s.AttrAt(col, row) != ImageAttr(col, row))
        return false;
    }
  }
  return true;
}

class PositionMenuTest : public ::testing::Test {
 protected:
  explicit PositionMenuTest(bool mouse = false) : s_(VeqMain, {.Mouse = mouse}) {}

  void ToPositionMenu() {
    ASSERT_TRUE(s_.WaitForText("VeQ Application Generator 1.21", 1, 1));
    palette_ = s_.Dac();
    ASSERT_TRUE(
        s_.RunUntil([&] { return s_.CharAt(1, 1) == TitleScreen.Cells[0] && s_.Dac() == palette_; },
                    10000, "the title page"));
    s_.Advance(1500);
    s_.Key("Enter");
    ASSERT_TRUE(s_.RunUntil([&] { return s_.AttrAt(28, 13) == 0x1E && s_.Dac() == palette_; },
                            10000, "the main menu"));
    s_.Keys({"Down", "Enter"});
    ASSERT_TRUE(AtMenu(1, "the position menu with ANSi Artist selected"));
  }
  bool AtMenu(int k, const char* what) {
    return s_.RunUntil([&] { return ShowsMenu(s_, k) && s_.Dac() == palette_; }, 10000, what);
  }
  bool AtMainMenuOnApply() {
    return s_.RunUntil(
        [&] {
          return s_.TextAt(28, 14, 25) == "          Apply          " &&
                 s_.AttrAt(28, 14) == 0x1E && s_.AttrAt(52, 14) == 0x1E && s_.Dac() == palette_;
        },
        10000, "the main menu with Apply highlighted");
  }
  bool AtForm(const char* title, int col) {
    return s_.RunUntil(
        [&] {
          return s_.TextAt(col, 11, static_cast<int>(std::string_view(title).size())) == title &&
                 s_.AttrAt(col, 11) == 0x0E && s_.Dac() == palette_;
        },
        10000, title);
  }

  headless::Session s_;
  std::array<uint8_t, 768> palette_{};
};

TEST_F(PositionMenuTest, UpAndDownMoveTheSelectionAndWrapAtBothEnds) {
  ToPositionMenu();
  const struct {
    const char* key;
    int k;
  } steps[] = {{"Up", 8},   {"Up", 7},   {"Down", 8}, {"Down", 1}, {"Down", 2}, {"Down", 3},
               {"Down", 4}, {"Down", 5}, {"Down", 6}, {"Down", 7}, {"Down", 8}, {"Down", 1}};
  for (const auto& step : steps) {
    s_.Key(step.key);
    ASSERT_TRUE(AtMenu(step.k, step.key));
  }
  // Keys the menu does not know change nothing.
  s_.Keys({"a", "Space", "Tab", "F1", "Home"});
  s_.Advance(2000);
  EXPECT_TRUE(ShowsMenu(s_, 1));
  EXPECT_TRUE(s_.Tones().empty());
  EXPECT_FALSE(s_.Exited());
}

TEST_F(PositionMenuTest, LeftAndRightOnlyChirp) {
  ToPositionMenu();
  s_.Key("Down");
  ASSERT_TRUE(AtMenu(2, "VGA Artist"));
  for (const char* key : {"Left", "Right"}) {
    SCOPED_TRACE(key);
    const size_t before = s_.Tones().size();
    s_.Key(key);
    s_.Advance(1000);
    ASSERT_EQ(s_.Tones().size(), before + 3);
    EXPECT_EQ(s_.Tones()[before].Hz, 800);
    EXPECT_EQ(s_.Tones()[before + 1].Hz, 600);
    EXPECT_EQ(s_.Tones()[before + 2].Hz, 0);
    EXPECT_TRUE(ShowsMenu(s_, 2));
  }
}

// Esc leads back to the main menu with Apply highlighted, whatever was selected; the next
// visit starts on ANSi Artist again. An extended key whose second character is 27 does too.
TEST_F(PositionMenuTest, EscGoesBackToTheMainMenuOnApply) {
  ToPositionMenu();
  s_.Keys({"Down", "Down", "Down", "Down", "Down"});
  ASSERT_TRUE(AtMenu(6, "Musician"));
  s_.Key("Esc");
  ASSERT_TRUE(AtMainMenuOnApply());
  s_.Key("Enter");
  ASSERT_TRUE(AtMenu(1, "ANSi Artist on the next visit"));
  s_.Key("Up");
  ASSERT_TRUE(AtMenu(8, "QUiT"));
  s_.PushKey(0, 27);
  ASSERT_TRUE(AtMainMenuOnApply());
  EXPECT_FALSE(s_.Exited());
}

// The pressed button's edges swap their light and dark for 300 ms, then the raised look of the
// image comes back and the form of the position opens.
TEST_F(PositionMenuTest, EnterSinksTheButtonForThreeHundredMillisecondsThenOpensItsForm) {
  ToPositionMenu();
  s_.Keys({"Down", "Down"});
  ASSERT_TRUE(AtMenu(3, "Coder"));
  s_.Key("Enter");
  const int r = LabelRow(3);
  auto sunk = [&] {
    for (int col = 11; col <= 25; ++col) {
      if (s_.CharAt(col, r - 1) != 220 || s_.AttrAt(col, r - 1) != 0x08) return false;
      if (s_.CharAt(col, r + 1) != 223 || s_.AttrAt(col, r + 1) != 0x0F) return false;
    }
    return s_.CharAt(11, r) == 177 && s_.AttrAt(11, r) == 0x78 && s_.CharAt(25, r) == 177 &&
           s_.AttrAt(25, r) == 0x7F;
  };
  auto raised = [&] {
    for (int row = r - 1; row <= r + 1; ++row)
      for (int col = 11; col <= 25; ++col)
        if (!(row == r && col > 11 && col < 25) && (s_.CharAt(col, row) != ImageChar(col, row) ||
                                                    s_.AttrAt(col, row) != ImageAttr(col, row)))
          return false;
    return true;
  };
  // The image's raised look is what the second half of the press writes back.
  EXPECT_EQ(ImageAttr(11, r - 1), 0x0F);
  EXPECT_EQ(ImageAttr(11, r), 0x7F);
  EXPECT_EQ(ImageAttr(25, r), 0x78);
  EXPECT_EQ(ImageAttr(11, r + 1), 0x08);
  ASSERT_TRUE(s_.RunUntil(sunk, 5000, "the button sunk"));
  const uint64_t pressed = s_.NowMicros();
  EXPECT_TRUE(LabelIn(s_, 3, kSelected));
  s_.Advance(299);
  EXPECT_TRUE(sunk());
  ASSERT_TRUE(s_.RunUntil(raised, 5000, "the button raised"));
  EXPECT_EQ(s_.NowMicros() - pressed, 300000u);
  EXPECT_TRUE(LabelIn(s_, 3, kSelected));
  EXPECT_TRUE(AtForm("Coder", 7));
}

TEST_F(PositionMenuTest, TheQuitButtonEndsTheProgram) {
  ToPositionMenu();
  s_.Key("Up");
  ASSERT_TRUE(AtMenu(8, "QUiT"));
  s_.Key("Enter");
  EXPECT_EQ(s_.WaitForExit(), 0);
  EXPECT_EQ(s_.RowText(2), std::string(80, ' '));
}

class PositionMenuMouseTest : public PositionMenuTest {
 protected:
  PositionMenuMouseTest() : PositionMenuTest(true) {}
  // The selection, from the labels' colours (the pointer stands right of the labels).
  bool Selected(int k, const char* what) {
    return s_.RunUntil(
        [&] {
          for (int i = 1; i <= 8; ++i)
            if (!LabelIn(s_, i, i == k ? kSelected : kLabelAttr)) return false;
          return true;
        },
        5000, what);
  }
};

// Over mouse columns 10 to 24 any of a button's three rows selects it; the blank last row and
// the columns beside change nothing. Only a press of a single button presses the button.
TEST_F(PositionMenuMouseTest, ThePointerSelectsAndASinglePressPressesTheButton) {
  ToPositionMenu();
  ASSERT_TRUE(Selected(1, "ANSi Artist"));
  s_.MoveMouseToCell(24, 9);
  ASSERT_TRUE(Selected(4, "Courier under the pointer"));
  s_.MoveMouseToCell(24, 11);
  s_.Advance(200);
  ASSERT_TRUE(Selected(4, "Courier on its last row"));
  s_.MoveMouseToCell(24, 24);
  s_.Advance(200);
  EXPECT_TRUE(Selected(4, "nothing on the last screen row"));
  s_.MoveMouseToCell(25, 3);
  s_.Advance(200);
  EXPECT_TRUE(Selected(4, "nothing right of the buttons"));
  s_.MoveMouseToCell(10, 5);
  ASSERT_TRUE(Selected(2, "VGA Artist at its left edge"));
  s_.Press(pc::kLeftButton | pc::kRightButton);
  s_.Advance(500);
  s_.Release(pc::kLeftButton | pc::kRightButton);
  s_.Advance(500);
  EXPECT_TRUE(Selected(2, "no press with two buttons, none on release"));
  s_.Click(pc::kRightButton);
  ASSERT_TRUE(AtForm("VGA Artist", 5));
  // The form took the mouse handling down: a move draws no pointer over the form's picture.
  s_.MoveMouseToCell(40, 5);
  s_.Advance(500);
  for (int row = 1; row <= 10; ++row) {
    for (int col = 1; col <= 80; ++col) {
      const int at = ((row - 1) * 80 + col - 1) * 2;
      ASSERT_EQ(s_.CharAt(col, row), FormScreen.Cells[at]) << col << ", " << row;
      ASSERT_EQ(s_.AttrAt(col, row), FormScreen.Cells[at + 1]) << col << ", " << row;
    }
  }
}

}  // namespace
