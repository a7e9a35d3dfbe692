// One whole application typed into veqapp in a pseudo-terminal, read back through a terminal
// emulator: the worked example's report, dated today, in the program's directory.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "screen/screen_images.h"
#include "tests/forms/application_cases.h"
#include "tests/forms/application_driver.h"
#include "tests/platform/terminal/pty_terminal.h"

namespace {

using namespace forms_test;
using terminal_test::PtyTerminal;

constexpr const char* kEnter = "\r";
constexpr const char* kDown = "\x1b[B";

// Every glyph of the terminal as the image has it (colours aside: they may still be fading).
bool ShowsImageGlyphs(const PtyTerminal& t, const ScreenImage& image) {
  for (int row = 0; row < 25; ++row) {
    for (int col = 0; col < 80; ++col) {
      if (t.Cell(col, row).Glyph != pc::kCp437ToUnicode[image.Cells[(row * 80 + col) * 2]])
        return false;
    }
  }
  return true;
}

// The page is up and has stopped changing: the program waits for a key.
void WaitForPage(PtyTerminal& t, const ScreenImage& image, const char* what) {
  ASSERT_TRUE(t.WaitFor([&] { return ShowsImageGlyphs(t, image); }, 15000)) << what << "\n"
                                                                            << t.Screen();
  t.WaitQuiet(300);
}

// A page that waits for a key shows nothing new until the key is taken, and then changes. A key
// sent while the program was still finishing a fade could be flushed: send it again then.
void SendUntilTaken(PtyTerminal& t, const char* key) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    const uint64_t before = t.BytesReceived();
    t.Send(key);
    if (t.WaitFor([&] { return t.BytesReceived() != before || t.Exited(); }, 3000)) return;
  }
  ADD_FAILURE() << "the key was not taken\n" << t.Screen();
}

std::string DateLine() {
  const char* days[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                        "Thursday", "Friday", "Saturday"};
  const char* months[] = {"January", "February", "March",     "April",   "May",      "June",
                          "July",    "August",   "September", "October", "November", "December"};
  time_t now = time(nullptr);
  struct tm local {};
  localtime_r(&now, &local);
  return std::string("-- ") + days[local.tm_wday] + " " + months[local.tm_mon] + " " +
         std::to_string(local.tm_mday) + ", " + std::to_string(local.tm_year + 1900);
}

TEST(TerminalApplicationTest, TheWorkedExampleTypedInARealTerminalWritesItsReport) {
  const ApplicationCase& c = ApplicationCases()[0];
  const FormLayout& form = LayoutOf(c.Position);
  PtyTerminal t(VEQAPP_PATH);
  ASSERT_TRUE(t.WaitForText("VeQ Application Generator 1.21", 0, 0)) << t.Screen();
  ASSERT_NO_FATAL_FAILURE(WaitForPage(t, TitleScreen, "the title page"));
  SendUntilTaken(t, kEnter);
  ASSERT_TRUE(t.WaitForText("About VeQ", 35, 12)) << t.Screen();
  t.WaitQuiet(300);
  SendUntilTaken(t, kDown);
  t.Send(kEnter);
  ASSERT_TRUE(t.WaitForText("ANSi Artist", 12, 1)) << t.Screen();
  t.WaitQuiet(300);
  SendUntilTaken(t, kEnter);
  ASSERT_TRUE(t.WaitForText("ANSi Artist", form.TitleCol - 1, 10)) << t.Screen();

  const std::string before = DateLine();
  for (size_t i = 0; i < c.Answers.size(); ++i) {
    const FieldLayout& f = form.Fields[i];
    const int at = std::min(static_cast<int>(f.Opens.size()), f.Width - 1);
    ASSERT_TRUE(t.WaitFor(
        [&] { return t.CursorRow() == f.Row - 1 && t.CursorColumn() == f.Col - 1 + at; }, 10000))
        << "field " << i << "\n"
        << t.Screen();
    t.Send(c.Answers[i]);
    if (f.Type != FieldType::YesNo || c.Answers[i].empty()) t.Send(kEnter);
  }

  ASSERT_NO_FATAL_FAILURE(WaitForPage(t, ThanksScreen, "the thank-you page"));
  SendUntilTaken(t, kEnter);
  ASSERT_NO_FATAL_FAILURE(WaitForPage(t, BoardScreen, "the board page"));
  SendUntilTaken(t, " ");
  EXPECT_EQ(t.WaitExit(15000), 0);

  const std::filesystem::path dir = t.Directory();
  EXPECT_EQ(NamesIn(dir), std::vector<std::string>{"VEQ.APP"});
  std::vector<std::string> expected = c.Report;
  expected[1] = before;
  const std::string report = ReadWholeFile(dir / "VEQ.APP");
  if (report != CrLfLines(expected)) expected[1] = DateLine();  // midnight passed meanwhile
  EXPECT_EQ(report, CrLfLines(expected));
}

}  // namespace
