// The headless host's Session: a program on its own thread, taking turns with the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "hosts/headless/headless.h"
#include "platform/console.h"
#include "platform/text_file.h"

namespace {

// Runs small programs in a headless::Session and steers them from outside: a test waits for text
// or the end, sends keys, moves the virtual clock and reads back what the program left. The
// programs end through EndProgram or a failed CheckIo, or loop until the session goes. Key names
// are tested through headless::NamedKey without a program. Tests that provoke host failures point
// g_reported at a local vector before installing Collect, and restore the previous reporter before
// that vector goes.
void GreetThenWaitForEnter() {
  pc::SetTextColours(15, 0);
  pc::WriteLine("hello");
  // Drops each key but Enter (13), so the x typed ahead of it is used up without effect.
  while (pc::ReadKey() != 13) {
  }
  pc::WriteLine("bye");
  pc::Delay(29900);
  pc::EndProgram(7);
}

TEST(SessionTest, ScriptDrivesTheProgramOnTheVirtualClock) {
  headless::Session s(GreetThenWaitForEnter);
  ASSERT_TRUE(s.WaitForText("hello", 1, 1));
  EXPECT_EQ(s.AttrAt(1, 1), 0x0F);
  s.Advance(5000);
  EXPECT_EQ(s.TextAt(1, 2, 3), "   ") << "still waiting for Enter";
  s.Type("x");
  s.Key("Enter");
  ASSERT_TRUE(s.WaitForText("bye", 1, 2));
  // Read once "bye" is on the screen, so the difference covers the Delay of 29,900 ms, or
  // 29,900,000 microseconds.
  uint64_t before = s.NowMicros();
  EXPECT_EQ(s.WaitForExit(), 7);
  EXPECT_GE(s.NowMicros() - before, 29'900'000u) << "the 29.9 s wait ran on the virtual clock";
  EXPECT_EQ(s.Cursor().Row, 3);
}

// The session's fresh directory holds no "missing", so the CheckIo after RewriteFile ends the
// program with 3, path not found, and the first screen row stays blank.
void WriteIntoMissingDirectory() {
  static pc::TextFile file;
  pc::AssignFile(file, "missing/VEQ.APP");
  pc::RewriteFile(file);
  pc::CheckIo();
  pc::WriteText(file, "report");
  pc::WriteLineEnd(file);
  pc::CheckIo();
  pc::CloseFile(file);
  pc::CheckIo();
  pc::WriteLine("not reached");
  pc::EndProgram(0);
}

TEST(SessionTest, FileCheckEndsTheProgramWithTheErrorNumber) {
  headless::Session s(WriteIntoMissingDirectory);
  EXPECT_EQ(s.WaitForExit(), 3);
  EXPECT_EQ(s.ErrorNumber(), 3);
  EXPECT_EQ(s.TextAt(1, 1, 3), "   ");
}

void WriteReportHere() {
  static pc::TextFile file;
  pc::AssignFile(file, "VEQ.APP");
  pc::RewriteFile(file);
  pc::WriteText(file, "ok");
  pc::WriteLineEnd(file);
  pc::CloseFile(file);
  pc::CheckIo();
  pc::EndProgram(0);
}

TEST(SessionTest, EachSessionRunsInAFreshDirectoryOfItsOwn) {
  const std::filesystem::path here = std::filesystem::current_path();
  std::string first;
  {
    // The inner block ends this session before the check that its directory is gone; first keeps
    // the path beyond it.
    headless::Session s(WriteReportHere);
    EXPECT_EQ(s.WaitForExit(), 0);
    first = s.Directory();
    std::ifstream in(std::filesystem::path(first) / "VEQ.APP");
    std::string line;
    std::getline(in, line);
    // getline takes off the LF and leaves the CR of the DOS line end.
    EXPECT_EQ(line, "ok\r");
    EXPECT_EQ(std::filesystem::current_path(), here) << "the process stays where it was";
    EXPECT_FALSE(std::filesystem::exists(here / "VEQ.APP"));
  }
  EXPECT_FALSE(std::filesystem::exists(first)) << "removed when the session ends";
  headless::Session s(WriteReportHere);
  EXPECT_NE(s.Directory(), first);
  // No wait may come before this check, since the program would then write a VEQ.APP of its own
  // here.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(s.Directory()) / "VEQ.APP"));
}

// The host reports what went wrong and returns it; the test decides what it means.
std::vector<std::string>* g_reported = nullptr;
void Collect(const std::string& message) {
  g_reported->push_back(message);
}

TEST(SessionTest, FailuresAreReturnedAndReportedWithTheScreen) {
  std::vector<std::string> reported;
  g_reported = &reported;
  const headless::FailureReporter previous = headless::SetFailureReporter(Collect);
  {
    headless::Session s(GreetThenWaitForEnter);
    EXPECT_FALSE(s.WaitForText("never", 1, 5, 1000));
    headless::KeyStroke unknown = headless::NamedKey("Hyper+Q");
    EXPECT_EQ(unknown.Character, 0);
    EXPECT_EQ(unknown.ScanCode, 0);
    s.Key("Enter");
    // The default limit has to outlast the 29.9 s Delay, or this would report a timeout instead of
    // the program's end.
    EXPECT_FALSE(s.WaitForText("never", 1, 5)) << "the program ends first";
    EXPECT_EQ(s.WaitForExit(), 7);
  }
  // Restored after the session's block, so a failure reported while the session closes would also
  // be collected and break the count of three.
  headless::SetFailureReporter(previous);
  ASSERT_EQ(reported.size(), 3u);
  EXPECT_NE(reported[0].find("timed out after 1000 virtual ms waiting for \"never\""),
            std::string::npos)
      << reported[0];
  EXPECT_NE(reported[0].find("|hello"), std::string::npos) << "with the screen: " << reported[0];
  EXPECT_EQ(reported[1], "unknown key name: Hyper+Q");
  EXPECT_NE(reported[2].find("the program ended (exit code 7) before"), std::string::npos)
      << reported[2];
}

void WaitForever() {
  for (;;) pc::KeyPressed();
}

TEST(SessionTest, EndingASessionStopsItsProgram) {
  // The destructor at the end of the test is the real check: it has to stop a loop that never
  // returns by itself.
  headless::Session s(WaitForever);
  s.Advance(1000);
  EXPECT_FALSE(s.Exited());
}

TEST(SessionTest, NamedKeysGiveThePcsCharacterAndScanCode) {
  struct Case {
    const char* name;
    uint8_t ch, scan;
  };
  // Character 0 marks a key known by its scan code alone, and a modifier can change that code: F1
  // is 59, Shift+F1 84, Alt+F1 104. Ctrl+C gives character 3 but keeps the C key's 46.
  const Case cases[] = {
      {"Enter", 13, 28},     {"Esc", 27, 1},        {"Backspace", 8, 14}, {"Up", 0, 72},
      {"Del", 0, 83},        {"Shift+Tab", 0, 15},  {"Alt+D", 0, 32},     {"Alt+Q", 0, 16},
      {"Alt+M", 0, 50},      {"F1", 0, 59},         {"F10", 0, 68},       {"Shift+F1", 0, 84},
      {"Ctrl+F10", 0, 103},  {"Alt+F1", 0, 104},    {"F11", 0, 133},      {"Alt+F12", 0, 140},
      {"Ctrl+Left", 0, 115}, {"Ctrl+PgUp", 0, 132}, {"Alt+1", 0, 120},    {"Alt+0", 0, 129},
      {"Alt+=", 0, 131},     {"Ctrl+C", 3, 46},     {"a", 'a', 30},       {"7", '7', 8}};
  for (const Case& c : cases) {
    headless::KeyStroke k = headless::NamedKey(c.name);
    EXPECT_EQ(k.Character, c.ch) << c.name;
    EXPECT_EQ(k.ScanCode, c.scan) << c.name;
  }
}

TEST(SessionTest, NamedKeysTakeEveryFormOfAPcKey) {
  struct Case {
    const char* name;
    uint8_t ch, scan;
  };
  // The scan code names the key, not the character: @ and Ctrl+2 both give 3, the 2 key. Ctrl+[
  // and Ctrl+Esc share character 27, and only 26 against 1 tells them apart.
  const Case cases[] = {{"Ctrl+Up", 0, 141}, {"Alt+Enter", 0, 28}, {"Shift+a", 'A', 30},
                        {"Ctrl+[", 27, 26},  {"Alt+;", 0, 39},     {"@", '@', 3},
                        {"Ctrl+2", 0, 3},    {"Shift+Del", 0, 83}, {"Ctrl+Esc", 27, 1}};
  for (const Case& c : cases) {
    headless::KeyStroke k = headless::NamedKey(c.name);
    EXPECT_EQ(k.Character, c.ch) << c.name;
    EXPECT_EQ(k.ScanCode, c.scan) << c.name;
  }
}

TEST(SessionTest, NamedKeysRefuseFormsThePcDoesNotGive) {
  std::vector<std::string> reported;
  g_reported = &reported;
  const headless::FailureReporter previous = headless::SetFailureReporter(Collect);
  for (const char* name : {"Ctrl+1", "Alt+Keypad7", "PrtSc", "Shift+", "F13", "Meta+A"}) {
    const headless::KeyStroke k = headless::NamedKey(name);
    EXPECT_EQ(k.Character, 0) << name;
    EXPECT_EQ(k.ScanCode, 0) << name;
  }
  headless::SetFailureReporter(previous);
  EXPECT_EQ(reported.size(), 6u);
}

}  // namespace

namespace {

void PauseThenPoll() {
  pc::Delay(500);
  for (;;) pc::KeyPressed();
}

TEST(SessionTest, IdleMeansWaitingForInputAfterTimedWork) {
  headless::Session s(PauseThenPoll);
  ASSERT_TRUE(s.WaitUntilIdle());
  // Below 500 ms the Delay would have been taken for idleness; the upper bound leaves 20 ms to
  // notice the polling.
  EXPECT_GE(s.NowMs(), 500u);
  EXPECT_LT(s.NowMs(), 520u);
}

}  // namespace
