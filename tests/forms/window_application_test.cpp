// One whole application typed into the real veqapp-window, as shipped, on a virtual X server:
// the keys and the pointer come from the X server's test extension (XTEST), the pages are watched
// on the server's screen, and the allocations are counted by a counter preloaded into the program.
// Once the program has started, its own code (the system and the window host) allocates
// nothing; the libraries it uses are counted apart: libxcb keeps every event it reads from the
// server in a block of its own, SDL converts each key's text with iconv, and a new window size
// gets a new window surface.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/forms/application_cases.h"
#include "tests/forms/application_driver.h"
#include "tests/hosts/window/screen_watch.h"
#include "tests/hosts/window/window_program.h"
#include "tests/hosts/window/x_input.h"
#include "tests/support/allocation_count.h"

namespace {

using namespace forms_test;
using windowtest::Image;
using windowtest::ProgramOptions;
using windowtest::VirtualDisplay;
using windowtest::WindowProgram;

constexpr const char* kTitle = "VeQ Application Generator";

// The window opens at 720 x 540 for the 720 x 400 picture: where the middle of a cell is.
constexpr int kWindowW = 720, kWindowH = 540;
int CellX(int column0) {
  return (column0 * 9 + 4) * kWindowW / 720;
}
int CellY(int row0) {
  return (row0 * 16 + 8) * kWindowH / 400;
}

// The pointer swept over the whole window, then over the first item (its highlight follows,
// once the menu has seen the pointer there) and left in the top-left corner, off every item.
void MouseStorm(const std::string& display, int first_item_column, int first_item_row) {
  windowtest::ScreenRect place;
  ASSERT_TRUE(windowtest::FindWindow(display, kTitle, place));
  for (int y = 0; y < kWindowH; y += 36)
    for (int x = 0; x < kWindowW; x += 48)
      windowtest::MovePointerTo(display, place.X + x, place.Y + y);
  windowtest::MovePointerTo(display, place.X + CellX(first_item_column),
                            place.Y + CellY(first_item_row));
  Image shown;
  ASSERT_TRUE(windowtest::WaitSettled(display, shown)) << "the pointer over the first item";
  windowtest::MovePointerTo(display, place.X + 2, place.Y + 2);
  ASSERT_TRUE(windowtest::WaitSettled(display, shown)) << "the pointer in the corner";
}

// Types every answer of the case into its field, each once the page has come to rest (a
// prompt glows before its field takes keys, and the PC's buffer holds only 15 of them).
void TypeAnswers(const std::string& display, const ApplicationCase& c) {
  const FormLayout& form = LayoutOf(c.Position);
  Image shown;
  for (size_t i = 0; i < c.Answers.size(); ++i) {
    ASSERT_TRUE(windowtest::WaitSettled(display, shown)) << "field " << i;
    const std::string& answer = c.Answers[i];
    for (size_t sent = 0; sent < answer.size(); sent += 10) {
      ASSERT_TRUE(windowtest::TypeText(display, answer.substr(sent, 10))) << answer;
      ASSERT_TRUE(windowtest::WaitSettled(display, shown)) << "field " << i;
    }
    if (form.Fields[i].Type != FieldType::YesNo || answer.empty()) {
      ASSERT_TRUE(windowtest::PressKeys(display, {"Return"}));
    }
  }
}

// A key that may change nothing on the screen (the menu's beep; full screen under OpenGL can
// keep the picture until the next one): pressed once, and the screen left to settle.
void Press(const std::string& display, const std::vector<std::string>& keys) {
  Image shown;
  ASSERT_TRUE(windowtest::WaitSettled(display, shown)) << keys.back();
  ASSERT_TRUE(windowtest::PressKeys(display, keys)) << keys.back();
  ASSERT_TRUE(windowtest::WaitSettled(display, shown)) << keys.back();
}

class WindowApplicationTest : public ::testing::TestWithParam<const char*> {};

// The allocations the program's own code makes from the title page on stay 0 through all a
// user does: menus and their highlights, fades, the About page, storms of
// pointer moves, resizes, full screen and back, typing into every field, the report and the
// closing pages.
TEST_P(WindowApplicationTest, NothingIsAllocatedAfterStartUp) {
#ifdef VEQ_SANITIZE
  GTEST_SKIP() << "the sanitizers' runtime owns the allocator";
#endif
  VirtualDisplay display;
  ASSERT_TRUE(display.Ok()) << "Xvfb could not be started";
  const std::string& name = display.Name();
  veq_test::AllocationCount counter(VEQ_ALLOCATION_COUNTER_PATH, true);
  ASSERT_TRUE(counter.Ok());
  ProgramOptions options;
  options.Display = name;
  options.RenderDriver = GetParam();
  options.Control = false;
  options.Environment = counter.EnvironmentLines();
  WindowProgram program(options);
  windowtest::ScreenRect place;
  for (int waited = 0; waited < 20000 && !windowtest::FindWindow(name, kTitle, place);
       waited += 100)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_EQ(place.W, kWindowW) << "no window came\n" << program.ErrorOutput();
  // Keys go to the window under the pointer (no window manager gives the focus).
  ASSERT_TRUE(windowtest::MovePointerInWindow(name, kTitle, 2, 2));
  Image shown;
  ASSERT_TRUE(windowtest::WaitSettled(name, shown)) << "the title page";
  const uint64_t start_up = counter.ByProgram();
  // The host's start (its threads, the window) allocates: the counter sees the program's code.
  ASSERT_GT(start_up, 0u) << "the counter was not preloaded or does not tell the program apart";
  const uint64_t all_at_start = counter.Count();
  std::string after;
  auto note = [&](const char* what) {
    after += std::string(what) + ": " + std::to_string(counter.ByProgram() - start_up) + "; ";
  };

  ASSERT_TRUE(windowtest::PressUntilChanged(name, {"Return"}, shown)) << "the main menu";
  ASSERT_NO_FATAL_FAILURE(MouseStorm(name, 40, 12));
  for (const char* key : {"Down", "Down", "Up"})
    ASSERT_TRUE(windowtest::PressUntilChanged(name, {key}, shown)) << key;
  ASSERT_NO_FATAL_FAILURE(Press(name, {"Left"}));  // the menu's beep
  note("main menu");
  for (auto [w, h] : {std::pair{480, 360}, std::pair{1200, 500}, std::pair{kWindowW, kWindowH}}) {
    ASSERT_TRUE(windowtest::ResizeWindow(name, kTitle, w, h));
    ASSERT_TRUE(windowtest::WaitSettled(name, shown)) << w << " x " << h;
  }
  note("resizes");
  ASSERT_NO_FATAL_FAILURE(Press(name, {"Alt_L", "Return"}));  // full screen
  ASSERT_NO_FATAL_FAILURE(Press(name, {"Alt_L", "Return"}));  // a window again
  ASSERT_TRUE(windowtest::MovePointerInWindow(name, kTitle, 2, 2));
  note("full screen");
  ASSERT_TRUE(windowtest::PressUntilChanged(name, {"Up"}, shown)) << "back on About";
  ASSERT_TRUE(windowtest::PressUntilChanged(name, {"Return"}, shown)) << "the About page";
  ASSERT_TRUE(windowtest::PressUntilChanged(name, {"space"}, shown)) << "the main menu";
  note("About");
  ASSERT_NO_FATAL_FAILURE(Press(name, {"Down"}));  // on Apply
  ASSERT_TRUE(windowtest::PressUntilChanged(name, {"Return"}, shown)) << "the positions";
  ASSERT_NO_FATAL_FAILURE(MouseStorm(name, 15, 1));
  ASSERT_TRUE(windowtest::WaitSettled(name, shown));
  note("position menu");
  const ApplicationCase& c = ApplicationCases()[0];
  ASSERT_TRUE(windowtest::PressUntilChanged(name, {"Return"}, shown)) << "the form";
  ASSERT_NO_FATAL_FAILURE(TypeAnswers(name, c));
  ASSERT_TRUE(windowtest::WaitSettled(name, shown)) << "the thank-you page";
  note("form");
  ASSERT_TRUE(windowtest::PressUntilChanged(name, {"Return"}, shown)) << "the board page";
  note("thank-you page");
  EXPECT_EQ(counter.ByProgram(), start_up)
      << "the program's allocations after start-up, by the end of each step: " << after;
  std::printf("allocations after start-up by the libraries (SDL, X, the renderer): %llu\n",
              static_cast<unsigned long long>(counter.Count() - all_at_start));
  // The end unwinds the run with an exception, whose object the runtime allocates: that is
  // the end, not the use, and is not counted.
  ASSERT_TRUE(windowtest::PressKeys(name, {"space"}));
  EXPECT_EQ(program.WaitExit(), 0) << program.ErrorOutput();
  // The one line the program prints once it has ended: where the report is.
  const std::filesystem::path written = std::filesystem::canonical(program.Directory()) / "VEQ.APP";
  EXPECT_EQ(program.ErrorOutput(), "VEQ.APP written to " + written.string() + "\n");
  const std::string report = ReadWholeFile(std::filesystem::path(program.Directory()) / "VEQ.APP");
  EXPECT_EQ(report.substr(0, std::min<size_t>(report.size(), c.Report[0].size())), c.Report[0])
      << "the application was not completed as typed";
  for (size_t line = 3; line < c.Report.size(); ++line)
    EXPECT_NE(report.find(c.Report[line] + "\r\n"), std::string::npos) << c.Report[line];
}

INSTANTIATE_TEST_SUITE_P(Renderers, WindowApplicationTest, ::testing::Values("software", "opengl"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param);
                         });

}  // namespace
