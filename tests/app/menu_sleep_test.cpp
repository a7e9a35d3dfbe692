// The menus' mouse cases on a host that sleeps whenever the virtual PC lets it: each one ends
// as it should, and every step of it shows exactly what the same program shows on a machine
// that never sleeps. The cases are those where a pass that took a mouse event, or found the
// pointer in a new cell, was once the last one before a sleep, and the menu acted on a stale
// state when the next key came.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "app/program_start.h"
#include "menu_screen_support.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/mouse_driver.h"

namespace {

struct Step {
  enum Kind { Cell, Press, Release, Key } What;
  int Col = 0, Row = 0;   // Cell: the mouse cell the pointer moves to
  const char* Name = "";  // Key
  int Ms = 100;           // virtual time after the step
};

Step MoveTo(int col, int row, int ms = 100) {
  return {Step::Cell, col, row, "", ms};
}
Step Press(int ms = 100) {
  return {Step::Press, 0, 0, "", ms};
}
Step Release(int ms = 100) {
  return {Step::Release, 0, 0, "", ms};
}
Step Key(const char* name, int ms = 2200) {
  return {Step::Key, 0, 0, name, ms};
}

struct MenuCase {
  const char* Name;
  std::vector<Step> Script;  // from the main menu, the pointer at cell 0,0
  const char* Outcome;
  std::function<bool(const headless::Session&)> Ends;
};

// The screen, the colours and whether the program has ended, after a step.
struct Look {
  std::string Cells, Dac;
  bool Exited;
  int ExitCode;
  bool operator==(const Look&) const = default;
};

Look LookAt(const headless::Session& s) {
  const pc::Display d = pc::CurrentDisplay();
  return {std::string(reinterpret_cast<const char*>(d.Text), pc::kTextBytes),
          std::string(reinterpret_cast<const char*>(d.Dac), 768), s.Exited(),
          s.Exited() ? s.ExitCode() : 0};
}

// Runs the program to its main menu and through the script; the look after each step.
std::vector<Look> RunCase(const MenuCase& c, bool glyph_pointer, bool never_sleeps, bool& ends,
                          uint64_t* waits = nullptr) {
  headless::Session s(
      VeqMain, {.Mouse = true, .VgaDisplayQueries = glyph_pointer, .NeverSleeps = never_sleeps});
  s.Advance(3500);  // the title page, waiting
  s.Key("Space");
  s.Advance(2200);  // the main menu, About highlighted
  std::vector<Look> looks{LookAt(s)};
  for (const Step& step : c.Script) {
    switch (step.What) {
      case Step::Cell:
        s.MoveMouseToCell(step.Col, step.Row);
        break;
      case Step::Press:
        s.Press(pc::kLeftButton);
        break;
      case Step::Release:
        s.Release(pc::kLeftButton);
        break;
      case Step::Key:
        s.Key(step.Name);
        break;
    }
    if (step.Ms > 0) s.Advance(static_cast<uint64_t>(step.Ms));
    looks.push_back(LookAt(s));
  }
  ends = c.Ends(s);
  if (waits) *waits = s.Waits();
  return looks;
}

bool Quit(const headless::Session& s) {
  return s.Exited() && s.ExitCode() == 0;
}
bool AboutShown(const headless::Session& s) {
  return !s.Exited() && ShowsWithPointer(s, ImageCells(AboutScreen));
}
bool MainMenuWith(const headless::Session& s, int choice) {
  static const char* const kHighlights[3] = {
      "        About VeQ        ",
      "          Apply          ",
      "          QUiT           ",
  };
  Cells cells = ImageCells(MainMenuScreen);
  Put(cells, 28, 12 + choice, 0x1E, kHighlights[choice - 1]);
  return !s.Exited() && ShowsWithPointer(s, cells);
}
bool FormOf(const headless::Session& s, const char* position) {
  return !s.Exited() && s.RowText(11).find(position) != std::string::npos &&
         s.RowText(11).find(position) < 17;
}

const MenuCase kCases[] = {
    {"ClickOffTheItemsThenAMoveOntoQuitThenEnter",
     {MoveTo(5, 5), Press(0), Release(), MoveTo(40, 14), Key("Enter")},
     "Enter quits",
     Quit},
    {"AMoveOntoQuitWhileTheMenuSleepsThenEnter",
     {MoveTo(5, 5), MoveTo(40, 14), Key("Enter")},
     "Enter quits",
     Quit},
    {"ClickOffTheItemsThenAMoveOntoAboutThenDown",
     {MoveTo(40, 14), MoveTo(5, 5), Press(0), Release(), MoveTo(40, 12), Key("Down", 500)},
     "Apply highlighted",
     [](const headless::Session& s) { return MainMenuWith(s, 2); }},
    {"AClickOnAboutOpensIt",
     {MoveTo(40, 12), Press(0), Release(2200)},
     "the About page",
     AboutShown},
    {"APressQueuedBehindAReleaseEndsAbout",
     {MoveTo(40, 12), Press(2200), Release(0), Press(0), Release(2200)},
     "back at the main menu from About (which flushed the keyboard after the title did)",
     [](const headless::Session& s) { return MainMenuWith(s, 1) && pc::KeyboardFlushes() == 2; }},
    {"PositionMenuClickOffTheButtonsThenAMoveOntoCoderThenEnter",
     {Key("Down", 500), Key("Enter"), MoveTo(40, 20), Press(0), Release(), MoveTo(15, 7),
      Key("Enter", 2500)},
     "Coder's form",
     [](const headless::Session& s) { return FormOf(s, "Coder"); }},
    {"PositionMenuAClickOnMusician",
     {Key("Down", 500), Key("Enter"), MoveTo(15, 16), Press(0), Release(2500)},
     "Musician's form",
     [](const headless::Session& s) { return FormOf(s, "Musician"); }},
};

// Each case with the glyph arrow (as in the window) and with the inverted cell (as in a
// terminal).
class MenuOnASleepingHost : public testing::TestWithParam<std::tuple<MenuCase, bool>> {};

TEST_P(MenuOnASleepingHost, EndsAsOnAMachineThatNeverSleeps) {
  const auto& [c, glyph] = GetParam();
  bool sleeping_ends = false, never_ends = false;
  uint64_t sleeping_waits = 0, never_waits = 0;
  const std::vector<Look> sleeping = RunCase(c, glyph, false, sleeping_ends, &sleeping_waits);
  const std::vector<Look> never = RunCase(c, glyph, true, never_ends, &never_waits);
  EXPECT_TRUE(never_ends) << "never sleeping: not " << c.Outcome;
  EXPECT_TRUE(sleeping_ends) << "sleeping: not " << c.Outcome;
  ASSERT_EQ(sleeping.size(), never.size());
  for (size_t i = 0; i < sleeping.size(); ++i)
    EXPECT_TRUE(sleeping[i] == never[i]) << "the screens differ after step " << i;
  // The sleeping host did sleep: far fewer waits than passes of a loop that never sleeps.
  EXPECT_LT(sleeping_waits * 20, never_waits);
}

INSTANTIATE_TEST_SUITE_P(Cases, MenuOnASleepingHost,
                         testing::Combine(testing::ValuesIn(kCases), testing::Bool()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).Name) +
                                  (std::get<1>(info.param) ? "_GlyphPointer" : "_AttributePointer");
                         });

}  // namespace
