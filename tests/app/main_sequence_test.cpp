// The whole program from its first step, headless, without a mouse: the start-up lines, the
// title page, the main menu, the About page and the way out.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "app/program_start.h"
#include "hosts/headless/headless.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "screen/screen_images.h"

namespace {

using Dac = std::array<uint8_t, 768>;

const char* const kHighlights[3] = {
    "        About VeQ        ",
    "          Apply          ",
    "          QUiT           ",
};

bool AllBlack(const Dac& dac) {
  for (uint8_t c : dac)
    if (c != 0) return false;
  return true;
}

// Whether the screen holds the image, except for the 25 cells of a highlight row.
bool ShowsImage(const headless::Session& s, const ScreenImage& image, int skip_row = 0) {
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      if (row == skip_row && col >= 28 && col <= 52) continue;
      int at = ((row - 1) * 80 + col - 1) * 2;
      if (s.CharAt(col, row) != image.Cells[at] || s.AttrAt(col, row) != image.Cells[at + 1])
        return false;
    }
  }
  return true;
}

// The main menu with exactly this item (1 About, 2 Apply, 3 QUiT) highlighted in yellow on
// blue over columns 28 to 52, the rest as the image has it.
bool ShowsMainMenu(const headless::Session& s, int choice) {
  int row = 12 + choice;
  if (s.TextAt(28, row, 25) != kHighlights[choice - 1]) return false;
  for (int col = 28; col <= 52; ++col)
    if (s.AttrAt(col, row) != 0x1E) return false;
  return ShowsImage(s, MainMenuScreen, row);
}

class MainSequenceTest : public ::testing::Test {
 protected:
  // Runs to the start-up lines and keeps the palette the display starts with.
  void ToStartUpLines() {
    ASSERT_TRUE(s_.WaitForText("VeQ Application Generator 1.21", 1, 1));
    start_palette_ = s_.Dac();
  }
  // Runs until the title page has faded in and the title wait has begun.
  void ToTitle() {
    ASSERT_TRUE(
        s_.RunUntil([&] { return ShowsImage(s_, TitleScreen) && s_.Dac() == start_palette_; },
                    10000, "the title page faded in"));
    ASSERT_TRUE(s_.WaitUntilIdle());
  }
  // Runs until the main menu shows this highlight with the full palette and waits for keys.
  bool AtMainMenu(int choice, const char* what) {
    return s_.RunUntil([&] { return ShowsMainMenu(s_, choice) && s_.Dac() == start_palette_; },
                       10000, what) &&
           s_.WaitUntilIdle();
  }
  void ToMainMenu() {
    ToStartUpLines();
    ToTitle();
    s_.Key("Enter");
    ASSERT_TRUE(AtMainMenu(1, "the main menu with About highlighted"));
  }
  // The screen a quit leaves: white on black, the credit line on row 1 and nothing else, the
  // underline cursor at column 1, row 24, the saved palette, the break check on, exit code 0.
  void ExpectQuitScreen() {
    ASSERT_EQ(s_.WaitForExit(), 0);
    std::string credit = s_.RowText(1);
    EXPECT_NE(credit.find_first_not_of(' '), std::string::npos) << "no credit line on row 1";
    for (int col = 1; col <= 80; ++col) EXPECT_EQ(s_.AttrAt(col, 1), 0x0F) << "column " << col;
    for (int row = 2; row <= 25; ++row) {
      EXPECT_EQ(s_.RowText(row), std::string(80, ' ')) << "row " << row;
      EXPECT_EQ(s_.AttrAt(1, row), 0x0F);
      EXPECT_EQ(s_.AttrAt(80, row), 0x0F);
    }
    headless::CursorInfo cursor = s_.Cursor();
    EXPECT_EQ(cursor.Column, 1);
    EXPECT_EQ(cursor.Row, 24);
    EXPECT_EQ(cursor.StartLine, 6);
    EXPECT_EQ(cursor.EndLine, 7);
    EXPECT_EQ(s_.Dac(), start_palette_);
    EXPECT_TRUE(pc::BreakCheck());
  }

  headless::Session s_{VeqMain};
  Dac start_palette_{};
};

TEST_F(MainSequenceTest, StartUpLinesThenTheTitleAfterAFadeAndAKeyTypedMeanwhileIsFlushed) {
  ToStartUpLines();
  // Two lines without a mouse, white on black, the cursor shown below them.
  std::string credit = s_.RowText(2);
  EXPECT_NE(credit.find_first_not_of(' '), std::string::npos);
  EXPECT_EQ(s_.RowText(3), std::string(80, ' '));
  for (int col = 1; col <= 30; ++col) EXPECT_EQ(s_.AttrAt(col, 1), 0x0F);
  EXPECT_EQ(s_.AttrAt(1, 2), 0x0F);
  EXPECT_FALSE(pc::BreakCheck());
  s_.Type("x");  // typed while the lines are shown

  // The display goes black over the start-up lines, the title is copied while it is black,
  // then it fades in to the palette the program started with.
  ASSERT_TRUE(s_.RunUntil([&] { return AllBlack(s_.Dac()); }, 5000, "the display black"));
  EXPECT_EQ(s_.TextAt(1, 1, 30), "VeQ Application Generator 1.21");
  ASSERT_TRUE(s_.RunUntil([&] { return ShowsImage(s_, TitleScreen); }, 5000, "the title"));
  EXPECT_TRUE(AllBlack(s_.Dac()));
  ToTitle();
  headless::CursorInfo cursor = s_.Cursor();
  EXPECT_EQ(cursor.StartLine, 14);  // hidden
  EXPECT_EQ(cursor.EndLine, 0);

  // The flushed key does not end the title wait; the title stays as long as nothing comes.
  s_.Advance(60000);
  EXPECT_TRUE(ShowsImage(s_, TitleScreen));
  EXPECT_EQ(s_.Dac(), start_palette_);
  EXPECT_FALSE(s_.Exited());

  s_.Key("Space");
  ASSERT_TRUE(AtMainMenu(1, "the main menu after a key on the title"));
  EXPECT_EQ(s_.Cursor().StartLine, 14);
}

// An extended key ends the title wait after its first character; the second is the first
// character the main menu reads, as an ordinary character.
TEST_F(MainSequenceTest, AnExtendedKeyEndsTheTitleAndTheMainMenuReadsItsSecondByte) {
  ToStartUpLines();
  ToTitle();
  s_.Key("Down");  // 0, then 80: an ordinary "P" to the menu, not Down
  ASSERT_TRUE(AtMainMenu(1, "the main menu"));
  s_.Advance(2000);
  EXPECT_TRUE(ShowsMainMenu(s_, 1));
  s_.Key("Down");
  EXPECT_TRUE(AtMainMenu(2, "Apply highlighted"));
}

TEST_F(MainSequenceTest, AnExtendedKeyWhoseSecondByteIsEscEndsTheProgramFromTheTitle) {
  ToStartUpLines();
  ToTitle();
  s_.PushKey(0, 27);
  ExpectQuitScreen();
}

TEST_F(MainSequenceTest, UpAndDownMoveTheHighlightAroundTheThreeItems) {
  ToMainMenu();
  const struct {
    const char* key;
    int choice;
  } steps[] = {{"Up", 3}, {"Up", 2}, {"Up", 1}, {"Down", 2}, {"Down", 3}, {"Down", 1}};
  for (const auto& step : steps) {
    s_.Key(step.key);
    ASSERT_TRUE(AtMainMenu(step.choice, step.key));
  }
  // Keys the menu does not know change nothing.
  s_.Keys({"a", "7", "Space", "Tab", "F1", "Home", "PgDn", "Ctrl+Left"});
  s_.Advance(3000);
  EXPECT_TRUE(ShowsMainMenu(s_, 1));
  EXPECT_EQ(s_.Dac(), start_palette_);
  EXPECT_TRUE(s_.Tones().empty());
  EXPECT_FALSE(s_.Exited());
}

TEST_F(MainSequenceTest, LeftAndRightChirpAndLeaveTheHighlight) {
  ToMainMenu();
  s_.Key("Down");
  ASSERT_TRUE(AtMainMenu(2, "Apply"));
  for (const char* key : {"Left", "Right"}) {
    SCOPED_TRACE(key);
    size_t before = s_.Tones().size();
    uint64_t pressed = s_.NowMicros();
    s_.Key(key);
    s_.Advance(1000);
    const std::vector<headless::Tone>& tones = s_.Tones();
    ASSERT_EQ(tones.size(), before + 3);
    const headless::Tone& high = tones[before];
    EXPECT_EQ(high.Hz, 800);
    EXPECT_GE(high.Micros, pressed);
    EXPECT_LT(high.Micros, pressed + 20000);
    EXPECT_EQ(tones[before + 1].Hz, 600);
    EXPECT_NEAR(double(tones[before + 1].Micros - high.Micros), 150000.0, 2000.0);
    EXPECT_EQ(tones[before + 2].Hz, 0);
    EXPECT_NEAR(double(tones[before + 2].Micros - high.Micros), 250000.0, 3000.0);
    EXPECT_TRUE(ShowsMainMenu(s_, 2));
  }
}

// Right held down for six seconds, repeating every 30 ms: each Right the menu takes chirps for a
// quarter of a second, and the PC's 15-key buffer drops the repeats that find it full. So once
// the key is let go at most 15 chirps are left, and the menu is free for Down within four
// seconds; had every repeat been kept, Down would wait some 40 s.
TEST_F(MainSequenceTest, AHeldKeyKeepsNoMoreThanTheBufferAheadOfTheMenu) {
  ToMainMenu();
  const size_t tones_before = s_.Tones().size();
  constexpr int kRepeats = 200;
  for (int i = 0; i < kRepeats; ++i) {
    s_.Key("Right");
    s_.Advance(30);
  }
  const size_t dropped = s_.DroppedKeys().size();
  EXPECT_GT(dropped, 150u) << "a held key outruns the menu";
  EXPECT_EQ(pc::KeysWaiting(), pc::kKeyBufferSize);
  s_.Advance(pc::kKeyBufferSize * 250 + 100);
  EXPECT_EQ(pc::KeysWaiting(), 0) << "the kept repeats are taken within their chirps";
  size_t chirps = 0;
  for (size_t i = tones_before; i < s_.Tones().size(); ++i) chirps += s_.Tones()[i].Hz == 800;
  EXPECT_EQ(chirps, kRepeats - dropped) << "every Right kept chirps once, every other none";
  s_.Key("Down");
  EXPECT_TRUE(s_.RunUntil([&] { return ShowsMainMenu(s_, 2); }, 300, "Apply at once"));
  EXPECT_EQ(s_.DroppedKeys().size(), dropped) << "Down found room";
}

TEST_F(MainSequenceTest, EnterOnAboutShowsTheAboutPageAndComesBackToAbout) {
  ToMainMenu();
  s_.Key("Enter");
  ASSERT_TRUE(s_.RunUntil([&] { return AllBlack(s_.Dac()); }, 5000, "the fade out"));
  ASSERT_TRUE(s_.RunUntil([&] { return ShowsImage(s_, AboutScreen) && s_.Dac() == start_palette_; },
                          5000, "the About page"));
  s_.Advance(30000);
  EXPECT_TRUE(ShowsImage(s_, AboutScreen));

  s_.Key("Right");  // any key leaves it, an extended one too
  ASSERT_TRUE(AtMainMenu(1, "back on the main menu"));
  EXPECT_TRUE(s_.Tones().empty()) << "the key ending the About page reached the menu";
  s_.Key("Down");
  EXPECT_TRUE(AtMainMenu(2, "Apply"));
}

TEST_F(MainSequenceTest, EscEndsTheProgramWhateverIsHighlighted) {
  ToMainMenu();
  s_.Key("Down");
  ASSERT_TRUE(AtMainMenu(2, "Apply"));
  s_.Key("Esc");
  ExpectQuitScreen();
}

TEST_F(MainSequenceTest, EnterOnQuitEndsTheProgram) {
  ToMainMenu();
  s_.Key("Up");
  ASSERT_TRUE(AtMainMenu(3, "QUiT"));
  s_.Key("Enter");
  ExpectQuitScreen();
}

}  // namespace
