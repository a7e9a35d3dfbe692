// Seeded random sessions of the whole program, each run on a host that sleeps whenever the
// virtual PC lets it and on a machine that never sleeps: keys, pastes, mouse moves, presses and
// clicks, and waits from a microsecond's worth to seconds, over the title page, both menus, the
// About page, all seven forms and the closing pages. Sleeping is an optimisation: after every
// step the two show the same screen, colours and cursor and hold the same records of the
// system's own, and in the end they wrote the same report, played the same tones at the same
// moments and dropped the same keys.
//
// `make check` runs a few dozen seeds. VEQ_RANDOM_SESSIONS=N runs seeds 0 to N - 1 instead
// (say 5000, with --gtest_filter='Seeds/RandomSession.*' on test_app); a failing seed is
// named by its number (seed_123).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "app/program_start.h"
#include "hosts/headless/headless.h"
#include "platform/cp437.h"
#include "platform/display.h"
#include "platform/memory.h"
#include "platform/mouse_driver.h"

// The linker marks the bounds of the section that holds the system's global records.
extern "C" char __start_veq_state[];
extern "C" char __stop_veq_state[];

namespace {

constexpr int kSeedsInTheSuite = 36;

int SeedCount() {
  const char* count = std::getenv("VEQ_RANDOM_SESSIONS");
  return count && std::atoi(count) > 0 ? std::atoi(count) : kSeedsInTheSuite;
}

// A small generator of its own, so that a seed names the same session everywhere.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
  uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return static_cast<uint32_t>(state_ >> 16);
  }
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }
  int Between(int low, int high) { return low + Below(high - low + 1); }
  bool OneIn(int n) { return Below(n) == 0; }

 private:
  uint64_t state_;
};

struct Step {
  enum Kind { Wait, Key, Paste, Move, Press, Release, Click } What;
  std::string Text;  // Key: a key's name; Paste: the text
  int Col = 0, Row = 0;
  uint8_t Buttons = 0;
  uint64_t WaitMicros = 0;  // virtual time after the step
};

struct Script {
  bool Mouse, GlyphPointer;
  std::vector<Step> Steps;
};

// How long after a step, to the microsecond: often at once or within a frame or two, often
// around the lengths the program waits itself (a 300 ms press, a 200 ms pause, a fade of
// 0.9 s), sometimes seconds.
uint64_t RandomWait(Random& r) {
  constexpr int kMs = 1000;
  switch (r.Below(8)) {
    case 0:
      return 0;
    case 1:
      return static_cast<uint64_t>(r.Between(1, 20 * kMs));
    case 2:
      return static_cast<uint64_t>(r.Between(20 * kMs, 120 * kMs));
    case 3:
      return static_cast<uint64_t>(r.Between(180 * kMs, 330 * kMs));
    case 4:
    case 5:
      return static_cast<uint64_t>(r.Between(300 * kMs, 1000 * kMs));
    case 6:
      return static_cast<uint64_t>(r.Between(900 * kMs, 2200 * kMs));
    default:
      return static_cast<uint64_t>(r.Between(2000 * kMs, 4000 * kMs));
  }
}

const char* const kEditingKeys[] = {"Backspace", "Left", "Right", "Home",     "End", "Del",
                                    "Ins",       "Tab",  "Up",    "Down",     "Esc", "Shift+Tab",
                                    "Space",     "F1",   "PgDn",  "Ctrl+Left"};

std::string RandomWord(Random& r, const char* letters) {
  std::string word;
  const int length = r.Between(1, 9);
  const size_t n = std::strlen(letters);
  for (int i = 0; i < length; ++i) word += letters[r.Below(static_cast<int>(n))];
  return word;
}

void AddKey(Script& s, Random& r, const std::string& name) {
  s.Steps.push_back({Step::Key, name, 0, 0, 0, RandomWait(r)});
}

// Typed key by key (into the 15-key buffer, some dropped when it is full) or pasted.
void AddText(Script& s, Random& r, const std::string& text) {
  if (r.OneIn(3)) {
    s.Steps.push_back({Step::Paste, text, 0, 0, 0, RandomWait(r)});
    return;
  }
  for (char c : text) {
    s.Steps.push_back({Step::Key, std::string(1, c), 0, 0, 0, r.OneIn(3) ? RandomWait(r) : 0});
  }
}

// A move of the pointer, then a click, a press and a release apart, or nothing more.
void AddMouse(Script& s, Random& r, int col, int row, bool presses = false) {
  s.Steps.push_back({Step::Move, "", col, row, 0, r.OneIn(2) ? 0 : RandomWait(r)});
  const uint8_t button = !presses && r.OneIn(5) ? pc::kRightButton : pc::kLeftButton;
  switch (r.Below(presses ? 2 : 3)) {
    case 0:
      s.Steps.push_back({Step::Click, "", 0, 0, button, RandomWait(r)});
      break;
    case 1:
      s.Steps.push_back({Step::Press, "", 0, 0, button, RandomWait(r)});
      s.Steps.push_back({Step::Release, "", 0, 0, button, RandomWait(r)});
      break;
    default:
      break;
  }
}

void WaitAtLeast(Script& s, Random& r, int low_ms, int high_ms) {
  s.Steps.back().WaitMicros = static_cast<uint64_t>(r.Between(low_ms * 1000, high_ms * 1000));
}

// The way into the session, once each page has come: the title page, the main menu, and from it
// (by keys or the mouse) the About page, or the position menu and a form, or anywhere.
void AddWayIn(Script& s, Random& r, int seed) {
  s.Steps.push_back({Step::Wait, "", 0, 0, 0, 0});
  WaitAtLeast(s, r, 3500, 4500);
  AddKey(s, r, r.OneIn(2) ? "Space" : "Enter");
  WaitAtLeast(s, r, 2200, 3000);
  const int goal = seed % 9;  // 0..6 a form, 7 the About page, 8 anywhere
  if (goal == 8) return;
  if (goal == 7) {
    if (s.Mouse && r.OneIn(2)) {
      AddMouse(s, r, 40, 12, true);
    } else {
      AddKey(s, r, "Enter");
    }
    return;
  }
  if (s.Mouse && r.OneIn(3)) {
    AddMouse(s, r, 40, 13, true);
  } else {
    AddKey(s, r, "Down");
    AddKey(s, r, "Enter");
  }
  WaitAtLeast(s, r, 2500, 3500);
  if (s.Mouse && r.OneIn(3)) {
    // The buttons stand in one column, three rows apart from row 2.
    AddMouse(s, r, r.Between(10, 20), 1 + 3 * goal + r.Below(2), true);
  } else {
    for (int i = 0; i < goal; ++i) AddKey(s, r, "Down");
    AddKey(s, r, "Enter");
  }
}

Script MakeScript(int seed) {
  Random r(static_cast<uint64_t>(seed));
  Script s;
  s.Mouse = !r.OneIn(4);
  s.GlyphPointer = r.OneIn(2);
  AddWayIn(s, r, seed);
  // Then answers and other input, mostly what a form takes, for a minute or so.
  const int steps = r.Between(30, 70);
  for (int i = 0; i < steps; ++i) {
    const int what = r.Below(14);
    if (what < 5) {
      AddText(s, r, RandomWord(r, "abcdefghijklmnopqrstuvwxyz ABCXYZ"));
      AddKey(s, r, "Enter");
    } else if (what < 7) {
      AddText(s, r, RandomWord(r, "0123456789"));
      AddKey(s, r, "Enter");
    } else if (what < 8) {
      AddKey(s, r, r.OneIn(2) ? "Y" : "n");
    } else if (what < 10) {
      AddKey(s, r, "Enter");
    } else if (what < 12) {
      AddKey(s, r, kEditingKeys[r.Below(std::size(kEditingKeys))]);
    } else if (what < 13 && s.Mouse) {
      AddMouse(s, r, r.Below(80), r.Below(25));
    } else {
      AddKey(s, r, r.OneIn(2) ? "Down" : "Up");
    }
  }
  // Input on the keyboard and on the mouse never comes in the same instant: which of the two a
  // program sees first depends on where in its loop it stands, on a PC as on either machine.
  for (size_t i = 0; i + 1 < s.Steps.size(); ++i) {
    const bool key = s.Steps[i].What == Step::Key || s.Steps[i].What == Step::Paste;
    const bool next_key = s.Steps[i + 1].What == Step::Key || s.Steps[i + 1].What == Step::Paste;
    if (key != next_key && s.Steps[i].WaitMicros == 0) s.Steps[i].WaitMicros = 1000;
  }
  return s;
}

// What the program shows and holds at a step.
struct Look {
  std::string Text, Dac, Records;
  headless::CursorInfo Cursor;
  bool Exited;
  int ExitCode;
  bool operator==(const Look& o) const {
    return Text == o.Text && Dac == o.Dac && Records == o.Records &&
           Cursor.Column == o.Cursor.Column && Cursor.Row == o.Cursor.Row &&
           Cursor.StartLine == o.Cursor.StartLine && Cursor.EndLine == o.Cursor.EndLine &&
           Exited == o.Exited && ExitCode == o.ExitCode;
  }
};

// The system's records, with the session's own folder (a new one each run, which the report's
// path holds) written as dots.
std::string RecordsOf(const headless::Session& s) {
  std::string records(__start_veq_state, __stop_veq_state);
  const std::string& folder = s.Directory();
  for (size_t at = records.find(folder); at != std::string::npos; at = records.find(folder, at))
    records.replace(at, folder.size(), folder.size(), '.');
  return records;
}

Look LookAt(const headless::Session& s) {
  const pc::Display d = pc::CurrentDisplay();
  return {std::string(reinterpret_cast<const char*>(d.Text), pc::kTextBytes),
          std::string(reinterpret_cast<const char*>(d.Dac), 768),
          RecordsOf(s),
          s.Cursor(),
          s.Exited(),
          s.Exited() ? s.ExitCode() : 0};
}

struct Outcome {
  std::vector<Look> Looks;  // after each step
  std::vector<headless::Tone> Tones;
  std::vector<uint64_t> Dropped;
  std::string Report;  // VEQ.APP, if written
  uint64_t Waits;
};

Outcome RunScript(const Script& script, bool never_sleeps) {
  headless::Session s(VeqMain, {.Mouse = script.Mouse,
                                .VgaDisplayQueries = script.GlyphPointer,
                                .NeverSleeps = never_sleeps});
  Outcome run;
  for (const Step& step : script.Steps) {
    switch (step.What) {
      case Step::Wait:
        break;
      case Step::Key:
        s.Key(step.Text);
        break;
      case Step::Paste:
        s.Type(step.Text);
        break;
      case Step::Move:
        s.MoveMouseToCell(step.Col, step.Row);
        break;
      case Step::Press:
        s.Press(step.Buttons);
        break;
      case Step::Release:
        s.Release(step.Buttons);
        break;
      case Step::Click:
        s.Click(step.Buttons);
        break;
    }
    if (step.WaitMicros > 0) s.AdvanceMicros(step.WaitMicros);
    run.Looks.push_back(LookAt(s));
  }
  run.Tones = s.Tones();
  run.Dropped = s.DroppedKeys();
  std::ifstream report(std::filesystem::path(s.Directory()) / "VEQ.APP", std::ios::binary);
  std::ostringstream bytes;
  bytes << report.rdbuf();
  run.Report = bytes.str();
  run.Waits = s.Waits();
  return run;
}

// A screen's characters as UTF-8 text, a line a row.
std::string Dump(const std::string& text) {
  std::string out;
  for (int cell = 0; cell < pc::kTextCells; ++cell) {
    char bytes[4];
    const uint8_t c = static_cast<uint8_t>(text[static_cast<size_t>(cell) * 2]);
    out.append(bytes, static_cast<size_t>(pc::EncodeUtf8(pc::kCp437ToUnicode[c], bytes)));
    if (cell % pc::kTextColumns == pc::kTextColumns - 1) out += '\n';
  }
  return out;
}

std::string Describe(const Step& step) {
  static const char* const kNames[] = {"wait",  "key",     "paste", "move to",
                                       "press", "release", "click"};
  std::ostringstream out;
  out << kNames[step.What];
  if (step.What == Step::Key || step.What == Step::Paste) out << " \"" << step.Text << "\"";
  if (step.What == Step::Move) out << " cell " << step.Col << "," << step.Row;
  out << ", then " << step.WaitMicros << " us";
  return out.str();
}

class RandomSession : public testing::TestWithParam<int> {};

TEST_P(RandomSession, SleepingAgreesWithAMachineThatNeverSleeps) {
  const Script script = MakeScript(GetParam());
  const Outcome sleeping = RunScript(script, false);
  const Outcome never = RunScript(script, true);
  ASSERT_EQ(sleeping.Looks.size(), script.Steps.size());
  ASSERT_EQ(never.Looks.size(), script.Steps.size());
  uint64_t at = 0;
  for (size_t i = 0; i < script.Steps.size(); ++i) {
    at += script.Steps[i].WaitMicros;
    const Look& a = sleeping.Looks[i];
    const Look& b = never.Looks[i];
    ASSERT_TRUE(a == b) << "step " << i << " (" << Describe(script.Steps[i]) << ", " << at
                        << " us in): the screens "
                        << (a.Text == b.Text && a.Dac == b.Dac ? "agree" : "differ")
                        << ", the system's records "
                        << (a.Records == b.Records ? "agree" : "differ") << "\nsleeping:\n"
                        << Dump(a.Text) << "never sleeping:\n"
                        << Dump(b.Text);
  }
  ASSERT_EQ(sleeping.Tones.size(), never.Tones.size());
  for (size_t i = 0; i < sleeping.Tones.size(); ++i) {
    EXPECT_EQ(sleeping.Tones[i].Micros, never.Tones[i].Micros) << "tone " << i;
    EXPECT_EQ(sleeping.Tones[i].Hz, never.Tones[i].Hz) << "tone " << i;
  }
  EXPECT_EQ(sleeping.Dropped, never.Dropped);
  EXPECT_EQ(sleeping.Report, never.Report);
  // The sleeping host did sleep.
  EXPECT_LT(sleeping.Waits * 10, never.Waits);
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomSession, testing::Range(0, SeedCount()),
                         [](const auto& info) { return "seed_" + std::to_string(info.param); });

}  // namespace
