// A whole application typed into veqapp in a terminal of 80 x 24 and 80 x 23, read back through
// a terminal emulator: the view keeps in sight what the applicant must read, the number message
// on row 25 included, and the thank-you page's prompt.
#include <gtest/gtest.h>

#include <string>

#include "platform/cp437.h"
#include "screen/screen_images.h"
#include "tests/forms/application_cases.h"
#include "tests/forms/application_driver.h"
#include "tests/forms/terminal_typing.h"
#include "tests/hosts/terminal/pty_terminal.h"

namespace {

using namespace forms_test;
using terminal_test::PtyOptions;
using terminal_test::PtyTerminal;

constexpr const char* kEnter = "\r";
constexpr const char* kDown = "\x1b[B";

// The terminal's row shows the glyphs of the image's row (from 0).
bool ShowsImageRow(const PtyTerminal& t, int terminal_row, const ScreenImage& image, int row) {
  for (int col = 0; col < 80; ++col)
    if (t.Cell(col, terminal_row).Glyph != pc::kCp437ToUnicode[image.Cells[(row * 80 + col) * 2]])
      return false;
  return true;
}

// Every row of the terminal shows the image from its row top on.
bool ShowsImageFrom(const PtyTerminal& t, int rows, const ScreenImage& image, int top) {
  for (int r = 0; r < rows; ++r)
    if (!ShowsImageRow(t, r, image, top + r)) return false;
  return true;
}

void SendUntilTaken(PtyTerminal& t, const char* key) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    const uint64_t before = t.BytesReceived();
    t.Send(key);
    if (t.WaitFor([&] { return t.BytesReceived() != before || t.Exited(); }, 3000)) return;
  }
  ADD_FAILURE() << "the key was not taken\n" << t.Screen();
}

class ShortTerminalApplication : public testing::TestWithParam<int> {};

TEST_P(ShortTerminalApplication, KeepsTheMessageAndThePromptsInView) {
  const int rows = GetParam();
  const ApplicationCase& c = ApplicationCases()[0];
  const FormLayout& form = LayoutOf(c.Position);
  PtyOptions options;
  options.Rows = rows;
  PtyTerminal t(VEQAPP_PATH, options);
  ASSERT_TRUE(t.WaitFor([&] { return ShowsImageFrom(t, rows, TitleScreen, 0); }, 15000))
      << t.Screen();
  t.WaitQuiet(300);
  SendUntilTaken(t, kEnter);
  const int menu_top = rows == 24 ? 0 : 1;
  ASSERT_TRUE(t.WaitForText("About VeQ", 35, 12 - menu_top)) << t.Screen();
  t.WaitQuiet(300);
  SendUntilTaken(t, kDown);
  t.Send(kEnter);
  ASSERT_TRUE(t.WaitForText("ANSi Artist", 12, 0)) << "the position menu from its row 2\n"
                                                   << t.Screen();
  t.WaitQuiet(300);
  SendUntilTaken(t, kEnter);
  ASSERT_TRUE(t.WaitForText("ANSi Artist", form.TitleCol - 1, 10)) << t.Screen();

  constexpr size_t kYearsBbsing = 7;
  ASSERT_EQ(form.Fields[kYearsBbsing].Prompt, "Years BBSing:");
  for (size_t i = 0; i < c.Answers.size(); ++i) {
    const FieldLayout& f = form.Fields[i];
    const int at = std::min(static_cast<int>(f.Opens.size()), f.Width - 1);
    // Every field of this form lies within the top rows of the screen: the view starts there.
    ASSERT_TRUE(t.WaitFor(
        [&] { return t.CursorRow() == f.Row - 1 && t.CursorColumn() == f.Col - 1 + at; }, 10000))
        << "field " << i << "\n"
        << t.Screen();
    if (i == kYearsBbsing) {
      // An empty number: the message on row 25 comes into view, and the field with it.
      t.Send(kEnter);
      const int top = 25 - rows;
      ASSERT_TRUE(t.WaitFor(
          [&] {
            return t.RowText(rows - 1).find("Invalid number - press any key to resume") !=
                   std::string::npos;
          },
          10000))
          << t.Screen();
      t.WaitQuiet(200);
      EXPECT_TRUE(ShowsImageRow(t, 0, FormScreen, top)) << t.Screen();
      EXPECT_TRUE(t.WaitForText("Years BBSing:", f.PromptCol - 1, f.PromptRow - 1 - top, 1000))
          << t.Screen();
      SendUntilTaken(t, " ");
      // Gone again: the view goes back to the page's own rows.
      ASSERT_TRUE(t.WaitFor([&] { return ShowsImageRow(t, 0, FormScreen, 0); }, 10000))
          << t.Screen();
      ASSERT_TRUE(t.WaitFor([&] { return t.CursorRow() == f.Row - 1; }, 10000)) << t.Screen();
    }
    ASSERT_NO_FATAL_FAILURE(TypeAnswer(t, f.Col - 1 + at, f.Row - 1, c.Answers[i]));
    if (f.Type != FieldType::YesNo || c.Answers[i].empty()) t.Send(kEnter);
  }

  // The thank-you page: its first rows are blank, its prompt on row 24 stays in view.
  const int thanks_top = rows == 24 ? 0 : 1;
  ASSERT_TRUE(t.WaitFor([&] { return ShowsImageFrom(t, rows, ThanksScreen, thanks_top); }, 15000))
      << t.Screen();
  EXPECT_TRUE(t.WaitForText("Press [Enter]...", 32, 23 - thanks_top)) << t.Screen();
  t.WaitQuiet(300);
  SendUntilTaken(t, kEnter);
  ASSERT_TRUE(
      t.WaitFor([&] { return t.Screen().find("code by Zephyr") != std::string::npos; }, 15000))
      << t.Screen();
  t.WaitQuiet(300);
  SendUntilTaken(t, " ");
  EXPECT_EQ(t.WaitExit(15000), 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, ShortTerminalApplication, testing::Values(24, 23),
                         [](const testing::TestParamInfo<int>& info) {
                           return "80x" + std::to_string(info.param);
                         });

}  // namespace
