// The whole program with a mouse, headless: the start-up lines and the title wait, the main
// menu's hover and clicks, and the About page, with either pointer.
#include <gtest/gtest.h>

#include <string>

#include "app/menu_input.h"
#include "app/program_start.h"
#include "menu_screen_support.h"
#include "platform/mouse_driver.h"

namespace {

using Dac = std::array<uint8_t, 768>;

const char* const kHighlights[3] = {
    "        About VeQ        ",
    "          Apply          ",
    "          QUiT           ",
};

Cells MainMenuCells(int choice) {
  Cells cells = ImageCells(MainMenuScreen);
  Put(cells, 28, 12 + choice, 0x1E, kHighlights[choice - 1]);
  return cells;
}

class MouseProgram {
 protected:
  explicit MouseProgram(bool vga) : s_(VeqMain, {.Mouse = true, .VgaDisplayQueries = vga}) {}

  void ToStartUpLines() {
    ASSERT_TRUE(s_.WaitForText("VeQ Application Generator 1.21", 1, 1));
    palette_ = s_.Dac();
    ASSERT_TRUE(s_.WaitForText("Microsoft compatible mouse detected!", 1, 4));
  }
  // Runs until the screen shows these cells (with the pointer as it stands) in full colour, and
  // the pointer's cell is (col, row) when one is given.
  bool At(const Cells& want, const char* what, int col = -1, int row = -1) {
    auto there = [&] {
      return col < 0 || (MouseState.PointerCol == col && MouseState.PointerRow == row);
    };
    if (!s_.RunUntil([&] { return there() && ShowsWithPointer(s_, want) && s_.Dac() == palette_; },
                     10000, what)) {
      std::string why;
      ShowsWithPointer(s_, want, &why);
      ADD_FAILURE() << what << ": " << why;
      return false;
    }
    return s_.WaitUntilIdle();
  }
  void ToMainMenu() {
    ToStartUpLines();
    ASSERT_TRUE(At(ImageCells(TitleScreen), "the title"));
    s_.Key("Enter");
    ASSERT_TRUE(At(MainMenuCells(1), "the main menu"));
    EXPECT_EQ(MouseState.PointerDrawn, 1);
  }

  headless::Session s_;
  Dac palette_{};
};

// --- start-up and the title wait (glyph pointer) ---

class StartUpWithMouse : public MouseProgram, public ::testing::Test {
 protected:
  StartUpWithMouse() : MouseProgram(true) {}
};

TEST_F(StartUpWithMouse, FourLinesThenAPauseOf800MsWithThePointerHidden) {
  ASSERT_TRUE(s_.WaitForText("VeQ Application Generator 1.21", 1, 1));
  palette_ = s_.Dac();
  ASSERT_TRUE(s_.WaitForText("Microsoft compatible mouse detected!", 1, 4));
  uint64_t shown = s_.NowMs();
  EXPECT_NE(s_.RowText(2).find_first_not_of(' '), std::string::npos);
  EXPECT_EQ(s_.RowText(3), std::string(80, ' '));
  EXPECT_EQ(s_.RowText(5), std::string(80, ' '));
  EXPECT_EQ(MouseState.HideCount, 1);

  // The pointer stays off the start-up lines even when the mouse moves.
  s_.MoveMouseToCell(2, 1);
  s_.Advance(100);
  EXPECT_EQ(MouseState.PointerCol, 2);
  EXPECT_EQ(MouseState.PointerDrawn, 0);
  EXPECT_EQ(s_.TextAt(1, 1, 30), "VeQ Application Generator 1.21");

  ASSERT_TRUE(s_.RunUntil([&] { return s_.Dac() != palette_; }, 5000, "the fade-out"));
  EXPECT_GE(s_.NowMs() - shown, 800u);
  EXPECT_LT(s_.NowMs() - shown, 850u);
}

TEST_F(StartUpWithMouse, AClickDuringThePauseEndsTheTitleWaitAtOnce) {
  ToStartUpLines();
  s_.MoveMouseToCell(5, 5);
  s_.Click(pc::kLeftButton);
  ASSERT_TRUE(s_.RunUntil(
      [&] { return ShowsWithPointer(s_, ImageCells(TitleScreen)) && s_.Dac() == palette_; }, 10000,
      "the title faded in"));
  uint64_t title = s_.NowMs();
  ASSERT_TRUE(s_.RunUntil([&] { return s_.Dac() != palette_; }, 5000, "the title fading out"));
  EXPECT_LT(s_.NowMs() - title, 100u);
  ASSERT_TRUE(At(MainMenuCells(1), "the main menu without a key"));
  EXPECT_EQ(MouseState.PointerCol, 5);
}

TEST_F(StartUpWithMouse, MovingTheMouseNeverEndsTheTitleWait) {
  ToStartUpLines();
  ASSERT_TRUE(At(ImageCells(TitleScreen), "the title"));
  for (int step = 0; step < 10; ++step) {
    s_.MoveMouseToCell(step * 7, step * 2);
    s_.Advance(500);
  }
  EXPECT_TRUE(ScreenShows(s_, ImageCells(TitleScreen)));
  EXPECT_EQ(MouseState.PointerDrawn, 0);
  s_.Release(pc::kLeftButton);  // no button was down: nothing happens
  s_.Advance(1000);
  EXPECT_TRUE(ScreenShows(s_, ImageCells(TitleScreen)));
  s_.Press(pc::kRightButton);  // any button event ends it
  EXPECT_TRUE(At(MainMenuCells(1), "the main menu after a press"));
}

// --- the main menu and About, with the glyph pointer (true) and the attribute pointer ---

class MainMenuMouse : public MouseProgram, public ::testing::TestWithParam<bool> {
 protected:
  MainMenuMouse() : MouseProgram(GetParam()) {}
};

TEST_P(MainMenuMouse, HoverMovesTheHighlightOnlyInsideTheItemColumns) {
  ToMainMenu();
  EXPECT_EQ(MouseState.GraphicPointer, GetParam() ? 1 : 0);
  const struct {
    int Col, Row, Choice;
  } steps[] = {
      {26, 13, 1}, {52, 13, 1}, {40, 11, 1}, {40, 15, 1}, {27, 13, 2}, {51, 14, 3},
      {45, 14, 3}, {40, 12, 1}, {30, 14, 3}, {52, 12, 3}, {0, 24, 3},  {79, 0, 3},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(testing::Message() << "pointer at " << step.Col << "," << step.Row);
    s_.MoveMouseToCell(step.Col, step.Row);
    ASSERT_TRUE(At(MainMenuCells(step.Choice), "the highlight", step.Col, step.Row));
    EXPECT_EQ(MouseState.PointerDrawn, 1);
  }
}

TEST_P(MainMenuMouse, AKeyRedrawUnderTheShownPointerKeepsItAndItsNewCells) {
  ToMainMenu();
  // Beside the QUiT item: the glyph arrow's block reaches into the highlight's first columns.
  s_.MoveMouseToCell(26, 14);
  ASSERT_TRUE(At(MainMenuCells(1), "the pointer beside QUiT", 26, 14));
  s_.Key("Up");
  ASSERT_TRUE(At(MainMenuCells(3), "QUiT highlighted under the pointer"));
  EXPECT_EQ(MouseState.PointerDrawn, 1);
  s_.Key("Down");
  ASSERT_TRUE(At(MainMenuCells(1), "About highlighted again"));
  s_.MoveMouseToCell(10, 3);
  EXPECT_TRUE(At(MainMenuCells(1), "the pointer moved away", 10, 3));
}

TEST_P(MainMenuMouse, OnePressOpensAnItemButTwoButtonsOrAReleaseDoNothing) {
  ToMainMenu();
  s_.MoveMouseToCell(40, 13);
  ASSERT_TRUE(At(MainMenuCells(2), "Apply", 40, 13));
  s_.Press(pc::kLeftButton | pc::kRightButton);
  s_.Advance(500);
  s_.Release(pc::kLeftButton | pc::kRightButton);
  s_.Advance(500);
  EXPECT_TRUE(ScreenShows(s_, MainMenuCells(2)));
  // Pressed off the items, released over QUiT: the release only moves nothing but the hover.
  s_.MoveMouseToCell(10, 20);
  s_.Press(pc::kLeftButton);
  s_.Advance(500);
  s_.MoveMouseToCell(40, 14);
  s_.Release(pc::kLeftButton);
  ASSERT_TRUE(At(MainMenuCells(3), "QUiT under the released button", 40, 14));
  s_.Advance(1000);
  EXPECT_FALSE(s_.Exited());
  // One press on an item not yet highlighted selects and opens it.
  s_.MoveMouseToCell(30, 12);
  s_.Press(pc::kMiddleButton);
  ASSERT_TRUE(At(ImageCells(AboutScreen), "the About page"));
  EXPECT_EQ(MouseState.PointerDrawn, 0);
}

// A pointer resting over an item leaves the keys' choice alone: the hover step acts again only
// when the pointer moves to another cell, or at a press, which still opens the item under it.
TEST_P(MainMenuMouse, APointerRestingOverAnItemLeavesTheKeysChoiceAlone) {
  ToMainMenu();
  s_.MoveMouseToCell(40, 12);
  ASSERT_TRUE(At(MainMenuCells(1), "About under the pointer", 40, 12));
  const struct {
    const char* Key;
    int Choice;
  } keys[] = {{"Down", 2}, {"Down", 3}, {"Up", 2}, {"Up", 1}, {"Up", 3}};
  for (const auto& k : keys) {
    SCOPED_TRACE(k.Key);
    s_.Key(k.Key);
    ASSERT_TRUE(At(MainMenuCells(k.Choice), "the key's choice", 40, 12));
    s_.Advance(500);
    EXPECT_TRUE(ShowsWithPointer(s_, MainMenuCells(k.Choice))) << "kept with the pointer resting";
  }
  // A move within the same item is a move: the highlight follows the pointer again.
  s_.MoveMouseToCell(41, 12);
  ASSERT_TRUE(At(MainMenuCells(1), "About under the moved pointer", 41, 12));
  s_.Key("Down");
  ASSERT_TRUE(At(MainMenuCells(2), "Apply from the keys", 41, 12));
  // A press where the pointer rests selects the item under it and opens it.
  s_.Press(pc::kLeftButton);
  ASSERT_TRUE(At(ImageCells(AboutScreen), "the About page from one press"));
}

TEST_P(MainMenuMouse, APressOnQuitEndsTheProgram) {
  ToMainMenu();
  s_.MoveMouseToCell(51, 14);
  s_.Press(pc::kRightButton);
  EXPECT_EQ(s_.WaitForExit(), 0);
  EXPECT_FALSE(pc::MouseHandlerInstalled());
}

TEST_P(MainMenuMouse, AboutEndsOnASinglePressAnywhere) {
  ToMainMenu();
  s_.Key("Enter");
  ASSERT_TRUE(At(ImageCells(AboutScreen), "the About page"));
  EXPECT_GE(MouseState.HideCount, 1);
  // Movements, a two-button press and releases leave it, with no pointer drawn.
  for (int step = 0; step < 5; ++step) {
    s_.MoveMouseToCell(step * 15, step * 5);
    s_.Advance(300);
  }
  s_.Press(pc::kLeftButton | pc::kMiddleButton);
  s_.Advance(300);
  s_.Release(pc::kLeftButton | pc::kMiddleButton);
  s_.Advance(1000);
  EXPECT_TRUE(ScreenShows(s_, ImageCells(AboutScreen)));
  EXPECT_EQ(MouseState.PointerDrawn, 0);

  s_.MoveMouseToCell(0, 24);
  s_.Press(pc::kRightButton);
  ASSERT_TRUE(At(MainMenuCells(1), "the main menu after About", 0, 24));
  EXPECT_EQ(MouseState.PointerDrawn, 1);
}

// --- the position menu ---

struct Label {
  const char* Text;
  int Column;
};
const Label kLabels[8] = {
    {"ANSi Artist", 13}, {"VGA Artist", 13}, {"Coder", 16},      {"Courier", 15},
    {"Literature", 13},  {"Musician", 14},   {"Dist. Site", 13}, {"QUiT", 16},
};

Cells PositionMenuCells(int k) {
  Cells cells = ImageCells(PositionMenuScreen);
  Put(cells, kLabels[k - 1].Column, 3 * k - 1, 0x7E, kLabels[k - 1].Text);
  return cells;
}

// Button k sunk in: its dark and light edges swapped.
Cells PressedCells(int k) {
  Cells cells = PositionMenuCells(k);
  int r = 3 * k - 1;
  Put(cells, 11, r - 1, 0x08, std::string(15, '\xDC'));
  Put(cells, 11, r, 0x78, "\xB1");
  Put(cells, 25, r, 0x7F, "\xB1");
  Put(cells, 11, r + 1, 0x0F, std::string(15, '\xDF'));
  return cells;
}

class PositionMenuMouse : public MainMenuMouse {
 protected:
  void ToPositionMenu() {
    ToMainMenu();
    s_.Key("Down");
    s_.Key("Enter");
    ASSERT_TRUE(At(PositionMenuCells(1), "the position menu"));
    EXPECT_EQ(MouseState.PointerDrawn, 1);
  }
};

TEST_P(PositionMenuMouse, HoverOverAnyOfTheThreeRowsOfAButtonSelectsIt) {
  ToPositionMenu();
  int selected = 1;
  for (int k = 8; k >= 1; --k) {
    for (int row : {3 * k - 3, 3 * k - 2, 3 * k - 1}) {
      for (int col : {10, 17, 24}) {
        SCOPED_TRACE(testing::Message() << "pointer at " << col << "," << row);
        s_.MoveMouseToCell(col, row);
        ASSERT_TRUE(At(PositionMenuCells(k), "the selection", col, row));
        EXPECT_EQ(MouseState.PointerDrawn, 1);
      }
    }
    selected = k;
    // Beside the buttons, and on the blank last row, the pointer changes nothing.
    for (auto [col, row] : {std::pair{9, 3 * k - 2}, std::pair{25, 3 * k - 2}, std::pair{17, 24}}) {
      SCOPED_TRACE(testing::Message() << "pointer at " << col << "," << row);
      s_.MoveMouseToCell(col, row);
      ASSERT_TRUE(At(PositionMenuCells(selected), "the selection kept", col, row));
    }
  }
  // Esc leads back to the main menu, Apply highlighted, the pointer shown where it stands.
  s_.Key("Esc");
  ASSERT_TRUE(At(MainMenuCells(2), "the main menu after Esc", 17, 24));
  EXPECT_EQ(MouseState.PointerDrawn, 1);
}

TEST_P(PositionMenuMouse, APointerRestingOverAButtonLeavesTheKeysChoiceAlone) {
  ToPositionMenu();
  s_.MoveMouseToCell(15, 7);
  ASSERT_TRUE(At(PositionMenuCells(3), "Coder under the pointer", 15, 7));
  const struct {
    const char* Key;
    int Choice;
  } keys[] = {{"Down", 4}, {"Down", 5}, {"Up", 4}, {"Up", 3}, {"Up", 2}, {"Up", 1}, {"Up", 8}};
  for (const auto& k : keys) {
    SCOPED_TRACE(k.Key);
    s_.Key(k.Key);
    ASSERT_TRUE(At(PositionMenuCells(k.Choice), "the key's choice", 15, 7));
    s_.Advance(500);
    EXPECT_TRUE(ShowsWithPointer(s_, PositionMenuCells(k.Choice)))
        << "kept with the pointer resting";
  }
  // A release where it rests is no press: the choice stays.
  s_.Release(pc::kLeftButton);
  s_.Advance(500);
  EXPECT_TRUE(ShowsWithPointer(s_, PositionMenuCells(8)));
  // A press where the pointer rests selects the button under it and presses it.
  s_.Press(pc::kLeftButton);
  ASSERT_TRUE(s_.RunUntil([&] { return ShowsWithPointer(s_, PressedCells(3)); }, 5000,
                          "the Coder button sunk in under the pointer"));
  ASSERT_TRUE(s_.RunUntil([&] { return s_.TextAt(2, 11, 16).find("Coder") != std::string::npos; },
                          10000, "the Coder form's title"));
}

TEST_P(PositionMenuMouse, AReleaseOrTwoButtonsPressNothing) {
  ToPositionMenu();
  s_.MoveMouseToCell(15, 7);
  ASSERT_TRUE(At(PositionMenuCells(3), "Coder selected", 15, 7));
  s_.Press(pc::kLeftButton | pc::kMiddleButton);
  s_.Advance(500);
  s_.Release(pc::kLeftButton | pc::kMiddleButton);
  s_.Advance(1000);
  EXPECT_TRUE(ScreenShows(s_, PositionMenuCells(3)));
  s_.MoveMouseToCell(40, 7);
  s_.Press(pc::kLeftButton);  // off the buttons
  s_.MoveMouseToCell(15, 8);
  s_.Release(pc::kLeftButton);
  s_.Advance(1000);
  EXPECT_TRUE(ScreenShows(s_, PositionMenuCells(3)));
  EXPECT_TRUE(pc::MouseHandlerInstalled());
}

TEST_P(PositionMenuMouse, AClickPressesTheButtonAndNoMouseEventReachesTheForm) {
  ToPositionMenu();
  // One press on a button not yet selected selects it and presses it.
  s_.MoveMouseToCell(20, 6);
  s_.Press(pc::kRightButton);
  ASSERT_TRUE(s_.RunUntil(
      [&] { return MouseState.PointerRow == 6 && ShowsWithPointer(s_, PressedCells(3)); }, 5000,
      "the Coder button sunk in under the pointer"));
  EXPECT_EQ(MouseState.PointerDrawn, 1);
  uint64_t sunk = s_.NowMs();
  s_.Release(pc::kRightButton);
  ASSERT_TRUE(s_.RunUntil([&] { return !pc::MouseHandlerInstalled(); }, 5000, "the form"));
  EXPECT_GE(s_.NowMs() - sunk, 290u);
  EXPECT_EQ(MouseState.PointerDrawn, 0);
  ASSERT_TRUE(s_.RunUntil([&] { return s_.TextAt(2, 11, 16).find("Coder") != std::string::npos; },
                          10000, "the Coder form's title"));
  ASSERT_TRUE(s_.WaitUntilIdle());

  uint16_t head = MouseState.QueueHead, col = MouseState.PointerCol;
  for (int step = 0; step < 6; ++step) {
    s_.MoveMouseToCell(step * 11, step * 3);
    s_.Click(pc::kLeftButton);
    s_.Advance(200);
  }
  EXPECT_EQ(MouseState.QueueHead, head);
  EXPECT_EQ(MouseState.PointerCol, col);
  EXPECT_EQ(MouseState.PointerDrawn, 0);
  EXPECT_FALSE(s_.Exited());
}

INSTANTIATE_TEST_SUITE_P(BothPointers, PositionMenuMouse, ::testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "GlyphPointer" : "AttributePointer";
                         });

INSTANTIATE_TEST_SUITE_P(BothPointers, MainMenuMouse, ::testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "GlyphPointer" : "AttributePointer";
                         });

}  // namespace
