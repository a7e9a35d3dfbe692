// At rest on every page that waits for input alone, the program sleeps: its polling loops read
// only the keyboard and the mouse, so it waits on its host without a deadline, and ten seconds
// pass in a few waits instead of one a frame. The board page, which waits for a key or its
// time, sleeps to one or the other.
#include <gtest/gtest.h>

#include "app/program_start.h"
#include "hosts/headless/headless.h"
#include "screen/screen_images.h"
#include "tests/forms/application_cases.h"
#include "tests/forms/application_driver.h"

namespace {

using namespace forms_test;

void ExpectAsleep(headless::Session& s, const char* page) {
  SCOPED_TRACE(page);
  ASSERT_TRUE(s.WaitUntilIdle());
  const uint64_t waits = s.Waits();
  const std::string screen = s.ScreenDump();
  s.Advance(10000);
  // Each of the loop's two input polls may end one wait at a frame (the first since the page
  // last looked at the time); then one wait lasts until the ten seconds are up.
  EXPECT_LE(s.Waits() - waits, 3u) << "waits in 10 s at rest";
  EXPECT_EQ(s.ScreenDump(), screen) << "the page changed at rest";
  EXPECT_FALSE(s.Exited());
}

TEST(IdlePagesTest, EveryPageThatWaitsForInputSleeps) {
  headless::Options options;
  options.Mouse = true;
  headless::Session s(VeqMain, options);
  ASSERT_TRUE(s.WaitForText("VeQ Application Generator 1.21", 1, 1));
  s.Advance(8000);
  ExpectAsleep(s, "the title page");
  s.Key("Enter");
  s.Advance(3000);
  ExpectAsleep(s, "the main menu");
  s.Key("Enter");
  s.Advance(3000);
  ExpectAsleep(s, "the About page");
  s.Key("Space");
  s.Advance(3000);
  s.Keys({"Down", "Enter"});
  s.Advance(3000);
  ExpectAsleep(s, "the position menu");
  s.Key("Enter");
  ASSERT_TRUE(WaitForField(s, 1, 0));
  ExpectAsleep(s, "the first field");
  AnswerFields(s, 1, 0, ApplicationCases()[0].Answers);
  ASSERT_TRUE(s.RunUntil([&] { return ShowsImageExcept(s, ThanksScreen.Cells, {}); }, 20000,
                         "the thank-you page"));
  s.Advance(3000);
  ExpectAsleep(s, "the thank-you page");

  // The board page waits for a key or its 29.9 s in steps of 100 ms, asleep through them rather
  // than woken at each; a mouse movement wakes it, and it sleeps on.
  s.Key("Enter");
  ASSERT_TRUE(s.RunUntil([&] { return ShowsImageExcept(s, BoardScreen.Cells, {}); }, 20000,
                         "the board page"));
  s.Advance(2000);  // its fade-in over
  const uint64_t waits = s.Waits();
  const std::string screen = s.ScreenDump();
  s.Advance(10000);
  s.MoveMouse(100, 100);
  s.Advance(10000);
  EXPECT_EQ(s.Waits() - waits, 1u)
      << "waits in 20 s on the board page, a mouse movement among them";
  EXPECT_EQ(s.ScreenDump(), screen) << "the board page changed at rest";
  EXPECT_FALSE(s.Exited());
}

}  // namespace
