// The idle rule: a polling loop that reads only the keyboard and the mouse lets its host sleep
// until input comes; one that also reads the clock or the status port wakes at every frame.
#include <gtest/gtest.h>

#include <vector>

#include "hosts/headless/headless.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "platform/ports.h"
#include "platform/registers.h"

namespace {

// The deadline of every wait the machine asks of its host.
class RecordingHost : public headless::VirtualHost {
 public:
  void Wait(uint64_t deadline_micros) override {
    Deadlines.push_back(deadline_micros);
    VirtualHost::Wait(deadline_micros);
  }
  int WithoutDeadline() const {
    int n = 0;
    for (uint64_t d : Deadlines) n += d == pc::kNoDeadline;
    return n;
  }
  std::vector<uint64_t> Deadlines;
};

enum class Reads {
  Keyboard,
  Mouse,
  KeyboardAndMouse,
  KeyboardAndStatusPort,
  KeyboardAndDelay,
  KeyboardMouseAndStatusPort,
};

int MouseX() {
  pc::Registers r;
  r.ax = 3;
  pc::Int33(r);
  return r.cx;
}

// One pass of a polling loop; true once the key or the pointer's move has come.
bool Pass(Reads reads) {
  switch (reads) {
    case Reads::Keyboard:
      return pc::KeyPressed();
    case Reads::Mouse:
      return MouseX() != 320;
    case Reads::KeyboardAndMouse:
      return pc::KeyPressed() || MouseX() != 320;
    default:
      break;
  }
  bool key = pc::KeyPressed();
  switch (reads) {
    case Reads::KeyboardAndStatusPort:
      pc::PortIn(0x3DA);
      break;
    case Reads::KeyboardAndDelay:
      pc::KeyPressed();
      pc::Delay(10);
      break;
    case Reads::KeyboardMouseAndStatusPort:
      key = MouseX() != 320 || key;
      pc::PortIn(0x3DA);
      break;
    default:
      break;
  }
  return key;
}

struct Case {
  const char* Name;
  Reads LoopReads;
  bool Sleeps;  // the host may sleep until input
};

class IdleRule : public testing::TestWithParam<Case> {};

// A key and a move of the pointer come after one second of polling: a loop of input alone
// waits a couple of times, the last of them without a deadline; a loop that watches the time
// never waits without one, and wakes many times in that second.
TEST_P(IdleRule, ALoopSleepsUntilInputExactlyWhenItReadsOnlyInput) {
  RecordingHost host;
  pc::ResetMachine(host, {.MousePresent = true});
  host.ScheduleKey(1'000'000, {'a', 30});
  host.SchedulePointer(0, 320, 200, 0);  // where the pointer stands; the driver moves from here
  host.SchedulePointer(1'000'000, 0, 200, 0);
  int passes = 0;
  while (!Pass(GetParam().LoopReads) && ++passes < 1'000'000) {
  }
  ASSERT_LT(passes, 1'000'000) << "the key never came";
  EXPECT_GE(host.NowMicros(), 1'000'000u);
  if (GetParam().Sleeps) {
    EXPECT_LE(host.Deadlines.size(), 3u);
    EXPECT_GE(host.WithoutDeadline(), 1);
  } else {
    EXPECT_EQ(host.WithoutDeadline(), 0);
    EXPECT_GE(host.Deadlines.size(), 50u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Loops, IdleRule,
    testing::Values(Case{"keyboard", Reads::Keyboard, true}, Case{"mouse", Reads::Mouse, true},
                    Case{"keyboard_and_mouse", Reads::KeyboardAndMouse, true},
                    Case{"keyboard_and_status_port", Reads::KeyboardAndStatusPort, false},
                    Case{"keyboard_and_delay", Reads::KeyboardAndDelay, false},
                    Case{"keyboard_mouse_and_status_port", Reads::KeyboardMouseAndStatusPort,
                         false}),
    [](const testing::TestParamInfo<Case>& info) { return info.param.Name; });

// Once a loop stops reading the status port (a fade has ended), its next idle wait still ends
// at the next frame, and from then on it sleeps until input.
TEST(IdleRuleChange, SleepingBeginsAtTheFirstIdleWaitAfterTheLastLookAtTheTime) {
  RecordingHost host;
  pc::ResetMachine(host, {});
  host.ScheduleKey(2'000'000, {'a', 30});
  while (host.NowMicros() < 500'000) Pass(Reads::KeyboardAndStatusPort);
  const size_t watching = host.Deadlines.size();
  ASSERT_EQ(host.WithoutDeadline(), 0);
  while (!Pass(Reads::Keyboard)) {
  }
  ASSERT_GE(host.Deadlines.size(), watching + 2);
  EXPECT_NE(host.Deadlines[watching], pc::kNoDeadline) << "the first idle wait ends at a frame";
  for (size_t i = watching + 1; i < host.Deadlines.size(); ++i)
    EXPECT_EQ(host.Deadlines[i], pc::kNoDeadline) << "wait " << i;
}

// ReadKey with nothing typed blocks for a key: no deadline at all.
TEST(IdleRuleChange, ReadingAKeyWaitsForInputAlone) {
  RecordingHost host;
  pc::ResetMachine(host, {});
  host.ScheduleKey(3'000'000, {'q', 16});
  EXPECT_EQ(pc::ReadKey(), 'q');
  EXPECT_EQ(host.NowMicros(), 3'000'000u);
  ASSERT_FALSE(host.Deadlines.empty());
  EXPECT_EQ(host.Deadlines.back(), pc::kNoDeadline);
}

// The headless session keeps its virtual clock: a key the test types while the program sleeps
// for input reaches it at once, not when the run's time is up.
uint64_t g_key_micros;
void NoteTheKeyTime() {
  while (!pc::KeyPressed()) {
  }
  g_key_micros = pc::CurrentHost().NowMicros();
  pc::ReadKey();
  pc::EndProgram(0);
}

TEST(IdleRuleSession, ATypedKeyIsSeenWhenTypedWhileTheProgramSleeps) {
  g_key_micros = 0;
  headless::Session s(NoteTheKeyTime);
  ASSERT_TRUE(s.WaitUntilIdle());
  s.Advance(1000);
  const uint64_t typed = s.NowMicros();
  EXPECT_GE(typed, 1'000'000u);
  s.Key("a");
  EXPECT_EQ(s.WaitForExit(5000), 0);
  EXPECT_GE(g_key_micros, typed);
  EXPECT_LE(g_key_micros, typed + 1000);
}

// A key typed while the program polls the keyboard is seen at once, whatever the poll's sleep
// waits for: input alone, the next frame (after a Delay, which looks at the time) or the status
// port's next edge. A key typed during a Delay waits in the buffer until the Delay is over.
struct TypedKeyCase {
  const char* Name;
  void (*Entry)();
  uint64_t SeenAtMs;  // when the program sees the key typed at 990 ms; 0: at once
};

void PollTheKeyboard() {
  while (!pc::KeyPressed()) {
  }
}

void NoteTheTimeOfTheKey() {
  g_key_micros = pc::CurrentHost().NowMicros();
  pc::ReadKey();
  pc::EndProgram(0);
}

const TypedKeyCase kTypedKeyCases[] = {
    {"PollingAlone",
     [] {
       PollTheKeyboard();
       NoteTheTimeOfTheKey();
     },
     0},
    {"PollingAfterADelay",
     [] {
       pc::Delay(986);  // ends 12.76 ms before a frame begins
       PollTheKeyboard();
       NoteTheTimeOfTheKey();
     },
     0},
    {"PollingBesideTheStatusPort",
     [] {
       while (!pc::KeyPressed()) pc::PortIn(0x3DA);
       NoteTheTimeOfTheKey();
     },
     0},
    {"DuringADelay",
     [] {
       pc::Delay(995);
       PollTheKeyboard();
       NoteTheTimeOfTheKey();
     },
     995},
};

class TypedKey : public testing::TestWithParam<TypedKeyCase> {};

TEST_P(TypedKey, IsSeenAtItsOwnTimeInTheSession) {
  g_key_micros = 0;
  headless::Session s(GetParam().Entry);
  s.Advance(990);
  const uint64_t typed = s.NowMicros();
  ASSERT_EQ(typed, 990'000u);
  s.Key("a");
  EXPECT_EQ(s.WaitForExit(5000), 0);
  const uint64_t due = GetParam().SeenAtMs ? GetParam().SeenAtMs * 1000 : typed;
  EXPECT_GE(g_key_micros, due);
  EXPECT_LE(g_key_micros, due + 10) << "seen " << g_key_micros - due << " us late";
}

INSTANTIATE_TEST_SUITE_P(Polls, TypedKey, testing::ValuesIn(kTypedKeyCases),
                         [](const auto& info) { return info.param.Name; });

}  // namespace

// A host that reads the display snapshot in every wait (as the terminal draws from it), or
// not: the fader's wait for the end of each retrace lets the host sleep through the frame in at
// most three waits either way, the frames on time. Reading the machine for a host is never the
// program's work.
class SnapshotReadingHost : public headless::VirtualHost {
 public:
  explicit SnapshotReadingHost(bool reads) : reads_(reads) {}
  void Wait(uint64_t deadline_micros) override {
    ++waits;
    if (reads_) {
      const pc::Display d = pc::CurrentDisplay();
      for (int i = 0; i < pc::kTextBytes; ++i) sum += d.Text[i];
    }
    VirtualHost::Wait(deadline_micros);
  }
  int waits = 0;
  uint64_t sum = 0;

 private:
  bool reads_;
};

class RetraceWait : public testing::TestWithParam<bool> {};

TEST_P(RetraceWait, SleepsThroughAFrameInThreeWaitsOfTheHost) {
  SnapshotReadingHost host(GetParam());
  pc::ResetMachine(host, {});
  auto retrace_end = [] {
    while (!(pc::PortIn(0x3DA) & 0x08)) {
    }
    while (pc::PortIn(0x3DA) & 0x08) {
    }
  };
  retrace_end();
  const int waits = host.waits;
  const uint64_t start = host.NowMicros();
  for (int frame = 0; frame < 64; ++frame) {
    retrace_end();
    pc::PortOut(0x3C8, 0);  // a step of the fade after each retrace
    pc::PortOut(0x3C9, static_cast<uint8_t>(frame));
  }
  EXPECT_EQ(host.NowMicros() - start, 64 * pc::kFrameMicros);
  EXPECT_LE(host.waits - waits, 3 * 64);
}

INSTANTIATE_TEST_SUITE_P(Hosts, RetraceWait, testing::Bool(), [](const auto& info) {
  return info.param ? "ReadingTheDisplay" : "NotReadingIt";
});
