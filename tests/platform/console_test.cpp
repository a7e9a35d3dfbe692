// Console line output, the keyboard and the waits.
#include <gtest/gtest.h>

#include <string>

#include "hosts/headless/headless.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "platform/registers.h"

namespace {

// Drives the console, keyboard and wait calls on a headless host and checks what they leave in
// text memory, the key queues, the clock and the host's record of tones. The fixture resets the
// machine before it prepares the console, so a test starts with no keys or time carried over. Keys
// go in directly through PushKey and PushPastedKey, or at a set moment through the host's
// ScheduleKey, which matters only to calls that let the virtual clock run. The stepped wait reuses
// the same fixture with a table of cases.
class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::ResetMachine(host_, {});
    pc::PrepareConsole();
  }
  // Rows count from 1, as WhereY does, and the character is the first of a cell's two bytes. For a
  // row of spaces find_last_not_of gives npos, and npos + 1 wraps to 0, so a blank row comes back
  // as an empty string.
  static std::string Row(int row) {
    std::string s;
    for (int c = 0; c < 80; ++c) s += static_cast<char>(pc::TextMemory()[((row - 1) * 80 + c) * 2]);
    return s.substr(0, s.find_last_not_of(' ') + 1);
  }
  // Column and row both count from 1, and the final + 1 picks the attribute byte. Attr(80, 25)
  // reads byte 1999 * 2 + 1 = 3999, the last of the 4000-byte screen.
  static uint8_t Attr(int col, int row) {
    return pc::TextMemory()[((row - 1) * 80 + col - 1) * 2 + 1];
  }
  headless::VirtualHost host_;
};

TEST_F(ConsoleTest, LinesGoDownThenScrollAtTheLastRowInTheConsoleColours) {
  pc::SetTextColours(15, 0);
  for (int i = 1; i <= 24; ++i) pc::WriteLine("line " + std::to_string(i));
  EXPECT_EQ(Row(1), "line 1");
  EXPECT_EQ(Row(24), "line 24");
  EXPECT_EQ(pc::WhereY(), 25);
  // The 25th line fills the last row, and its line end scrolls the screen up.
  pc::SetTextColours(14, 1);
  pc::WriteLine("line 25");
  EXPECT_EQ(Row(1), "line 2");
  EXPECT_EQ(Row(24), "line 25");
  EXPECT_EQ(Row(25), "");
  EXPECT_EQ(pc::WhereY(), 25);
  // Scrolled text keeps the attribute it was written with. White on black is 0Fh, and colour 14 on
  // background 1 is 1 * 16 + 14 = 1Eh.
  EXPECT_EQ(Attr(1, 1), 0x0F);
  EXPECT_EQ(Attr(1, 24), 0x1E);
  EXPECT_EQ(Attr(80, 25), 0x1E) << "the new last row is blank in the console colours";
  EXPECT_EQ(pc::WhereX(), 1);
}

TEST_F(ConsoleTest, ALineLongerThanTheScreenWrapsToTheNextRow) {
  // 80 characters fill row 1 and five go to row 2, so the line end leaves the cursor on row 3.
  pc::WriteLine(std::string(85, 'x'));
  EXPECT_EQ(Row(1), std::string(80, 'x'));
  EXPECT_EQ(Row(2), "xxxxx");
  EXPECT_EQ(pc::WhereY(), 3);
}

TEST_F(ConsoleTest, ClearScreenBlanksEveryCellAndHomesTheCursor) {
  pc::WriteLine("hello");
  pc::SetTextColours(15, 0);
  pc::ClearScreen();
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(Row(row), "");
  EXPECT_EQ(Attr(40, 13), 0x0F);
  EXPECT_EQ(pc::WhereX(), 1);
  EXPECT_EQ(pc::WhereY(), 1);
}

TEST_F(ConsoleTest, GotoOutsideTheWindowIsIgnored) {
  pc::GotoXY(10, 5);
  // Each call breaks one bound: column 81, row 26, column 0. The cursor must stay at the last
  // accepted place, not be clamped to an edge.
  pc::GotoXY(81, 5);
  pc::GotoXY(10, 26);
  pc::GotoXY(0, 1);
  EXPECT_EQ(pc::WhereX(), 10);
  EXPECT_EQ(pc::WhereY(), 5);
}

TEST_F(ConsoleTest, ExtendedKeyReadsAsZeroThenItsScanCode) {
  EXPECT_FALSE(pc::KeyPressed());
  pc::PushKey('a', 30);
  // A character of 0 marks an extended key: it is pushed once but takes two reads, first the 0 and
  // then the scan code.
  pc::PushKey(0, 72);  // Up
  EXPECT_TRUE(pc::KeyPressed());
  EXPECT_EQ(pc::ReadKey(), 'a');
  EXPECT_EQ(pc::ReadKey(), 0);
  EXPECT_TRUE(pc::KeyPressed()) << "the scan code is still to be read";
  EXPECT_EQ(pc::ReadKey(), 72);
  EXPECT_FALSE(pc::KeyPressed());
}

TEST_F(ConsoleTest, FlushDiscardsEveryKeyTypedOrPastedSoFar) {
  // 300 keys are far more than the typed-key buffer holds, so the flush has to empty the paste
  // queue as well.
  for (int i = 0; i < 300; ++i) pc::PushPastedKey('x', 45);
  pc::PushKey('y', 21);  // typed behind the paste
  EXPECT_EQ(pc::KeysWaiting(), 301) << "the paste queue holds pasted text";
  const uint32_t flushes = pc::KeyboardFlushes();
  pc::Registers r;
  // DOS function 0Ch empties the keyboard buffer and then runs the function in AL. Here that is
  // 06h with DL = FFh, which asks for a key without waiting, so the call returns even though
  // nothing is left.
  r.ax = 0x0C06;
  r.dx = 0x00FF;
  pc::Int21(r);
  EXPECT_EQ(pc::KeysWaiting(), 0);
  EXPECT_FALSE(pc::KeyPressed());
  EXPECT_EQ(pc::KeyboardFlushes(), flushes + 1) << "hosts learn of the flush";
  pc::PushKey('z', 44);
  EXPECT_EQ(pc::ReadKey(), 'z') << "keys typed after the flush count";
}

// The PC's buffer holds 15 keys; the 16th typed before the program reads is dropped (the host
// beeps), and the 15 come out in order.
TEST_F(ConsoleTest, TypedKeysBeyondTheBuffersFifteenAreDropped) {
  for (int i = 0; i < 20; ++i)
    EXPECT_EQ(pc::PushKey(static_cast<uint8_t>('a' + i), 0), i < 15) << "key " << i;
  EXPECT_EQ(pc::KeysWaiting(), 15);
  for (int i = 0; i < 15; ++i) EXPECT_EQ(pc::ReadKey(), 'a' + i);
  EXPECT_FALSE(pc::KeyPressed());
  EXPECT_TRUE(pc::PushKey('q', 16)) << "room again once read";
}

// A paste far longer than the buffer arrives whole and in order, and a key typed while it still
// waits comes after it.
TEST_F(ConsoleTest, APasteArrivesWholeAndTypedKeysQueueBehindIt) {
  pc::PushKey('<', 51);
  // The letters repeat every 26 keys, so a lost or swapped key shows up as a mismatch when they
  // are read back.
  for (int i = 0; i < 3000; ++i)
    ASSERT_TRUE(pc::PushPastedKey(static_cast<uint8_t>('a' + i % 26), 0));
  ASSERT_TRUE(pc::PushKey(13, 28)) << "typed Enter waits behind the paste";
  EXPECT_EQ(pc::KeysWaiting(), 3002);
  EXPECT_EQ(pc::ReadKey(), '<');
  for (int i = 0; i < 3000; ++i) ASSERT_EQ(pc::ReadKey(), 'a' + i % 26) << "key " << i;
  EXPECT_EQ(pc::ReadKey(), 13);
  EXPECT_FALSE(pc::KeyPressed());
}

// A paste that just fills the buffer does not make the key typed after it a key too many.
TEST_F(ConsoleTest, AKeyTypedRightAfterAPasteThatFillsTheBufferIsKept) {
  for (int i = 0; i < pc::kKeyBufferSize; ++i) ASSERT_TRUE(pc::PushPastedKey('p', 25));
  // The buffer already holds kKeyBufferSize keys here, yet the push must succeed, because those
  // keys were pasted and not typed.
  EXPECT_TRUE(pc::PushKey(13, 28));
  for (int i = 0; i < pc::kKeyBufferSize; ++i) ASSERT_EQ(pc::ReadKey(), 'p');
  EXPECT_EQ(pc::ReadKey(), 13);
  // Once the paste has been read, typed keys have the buffer's bound again.
  for (int i = 0; i < pc::kKeyBufferSize; ++i) ASSERT_TRUE(pc::PushKey('t', 20));
  EXPECT_FALSE(pc::PushKey('t', 20));
}

TEST_F(ConsoleTest, ThePasteQueueIsBounded) {
  int taken = 0;
  // The limit of ten past the expected capacity ends the loop even if no push is ever refused, so
  // a missing bound fails the count below and does not hang the test.
  while (taken < pc::kKeyBufferSize + pc::kPasteQueueSize + 10 && pc::PushPastedKey('p', 25))
    ++taken;
  EXPECT_EQ(taken, pc::kKeyBufferSize + pc::kPasteQueueSize);
  EXPECT_FALSE(pc::PushKey('t', 20)) << "a typed key behind a full paste queue is dropped";
  pc::ReadKey();
  EXPECT_TRUE(pc::PushPastedKey('p', 25)) << "one key read makes room for one";
}

TEST_F(ConsoleTest, ReadKeyWaitsForAKeyOnTheClock) {
  host_.ScheduleKey(2'000'000, {'q', 16});
  EXPECT_EQ(pc::ReadKey(), 'q');
  EXPECT_GE(pc::NowMicros(), 2'000'000u);
  // ReadKey may return up to one frame after the key, but not a whole frame or more.
  EXPECT_LT(pc::NowMicros(), 2'000'000u + pc::kFrameMicros);
}

TEST_F(ConsoleTest, DelayWaitsItsTimeAndKeepsKeysTypedMeanwhile) {
  // The key comes 10 s into a wait of 29.9 s. It must neither shorten the wait nor be consumed by
  // it.
  host_.ScheduleKey(10'000'000, {'k', 37});
  pc::Delay(29900);
  EXPECT_EQ(pc::NowMicros(), 29'900'000u);
  EXPECT_EQ(pc::KeysWaiting(), 1);
}

// The wait in steps that ends at the end of the first step with a key pending.
struct StepsCase {
  const char* Name;
  uint16_t Steps, StepMs;
  int64_t KeyAtMicros;  // kPending: F1 waits before; kSecondByte: F1 half read; kNone
  // The steps the call reports, counting the one in which the key came. With 100 ms steps a key at
  // 250 ms gives 3, and the wait ends at 300 ms.
  uint16_t Waited;
  uint64_t EndMicros;
  bool KeyLeft;  // F1, or what is left of it, is there to read after the wait
};
// The markers are negative so that they cannot be mistaken for a key time, which is zero or more.
constexpr int64_t kNone = -1, kPending = -2, kSecondByte = -3;

class DelayUntilKeyTest : public ConsoleTest, public ::testing::WithParamInterface<StepsCase> {};

TEST_P(DelayUntilKeyTest, EndsAtTheEndOfTheFirstStepWithAKeyAndKeepsTheKey) {
  const StepsCase& c = GetParam();
  if (c.KeyAtMicros == kPending || c.KeyAtMicros == kSecondByte) pc::PushKey(0, 59);
  // Reading the 0 of F1 leaves only its scan code, which must still count as a pending key.
  if (c.KeyAtMicros == kSecondByte) {
    ASSERT_EQ(pc::ReadKey(), 0);
  }
  if (c.KeyAtMicros >= 0) host_.ScheduleKey(static_cast<uint64_t>(c.KeyAtMicros), {0, 59});
  EXPECT_EQ(pc::DelayUntilKey(c.Steps, c.StepMs), c.Waited);
  EXPECT_EQ(pc::NowMicros(), c.EndMicros);
  if (c.KeyLeft) {
    ASSERT_TRUE(pc::KeyPressed());
    if (c.KeyAtMicros != kSecondByte) {
      EXPECT_EQ(pc::ReadKey(), 0);
    }
    EXPECT_EQ(pc::ReadKey(), 59);
  }
  EXPECT_FALSE(pc::KeyPressed());
}

// The key is looked for after a step, not before it: a key already waiting still costs one step,
// even one of 0 ms, while no steps at all return 0. A key due at 200 ms is not there yet when
// three steps of 50 ms end.
INSTANTIATE_TEST_SUITE_P(
    Cases, DelayUntilKeyTest,
    ::testing::Values(StepsCase{"NoKey", 5, 100, kNone, 5, 500'000, false},
                      StepsCase{"KeyInTheThirdStep", 5, 100, 250'000, 3, 300'000, true},
                      StepsCase{"KeyBefore", 5, 100, kPending, 1, 100'000, true},
                      StepsCase{"SecondByteOfAnExtendedKey", 5, 100, kSecondByte, 1, 100'000, true},
                      StepsCase{"KeyAfterTheLastStep", 3, 50, 200'000, 3, 150'000, false},
                      StepsCase{"NoSteps", 0, 100, kPending, 0, 0, true},
                      StepsCase{"StepsOfNoTimeWithAKey", 5, 0, kPending, 1, 0, true},
                      StepsCase{"StepsOfNoTime", 5, 0, kNone, 5, 0, false}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ConsoleTest, TonesReachTheHost) {
  pc::Sound(800);
  pc::Delay(150);
  pc::NoSound();
  ASSERT_EQ(host_.Tones().size(), 2u);
  EXPECT_EQ(host_.Tones()[0].Hz, 800);
  EXPECT_EQ(host_.Tones()[1].Hz, 0);
  // NoSound reaches the host as a tone of 0 Hz, so the gap between the two entries is the length
  // of the sound.
  EXPECT_EQ(host_.Tones()[1].Micros - host_.Tones()[0].Micros, 150'000u);
}

TEST_F(ConsoleTest, DateComesFromTheHostWithItsDayOfTheWeek) {
  host_.SetDate({1994, 1, 1, 6});
  pc::Registers r;
  r.ax = 0x2A00;
  pc::Int21(r);
  EXPECT_EQ(r.cx, 1994);
  EXPECT_EQ(r.DH(), 1);
  EXPECT_EQ(r.DL(), 1);
  EXPECT_EQ(r.AL(), 6);
}

TEST_F(ConsoleTest, MultitaskerCheckAnswersPlainDosUnlessOneRuns) {
  pc::Registers r;
  // 2Bh is the DOS call that sets the date. CX is no year DOS accepts, so plain DOS answers FFh
  // for an invalid date.
  r.ax = 0x2B01;
  r.cx = 0x4445;
  r.dx = 0x5351;
  pc::Int21(r);
  EXPECT_EQ(r.AL(), 0xFF);
  pc::ResetMachine(host_, {.Multitasker = true});
  // Only AX is loaded again, since AL held the answer. The second check relies on CX and DX still
  // holding their values.
  r.ax = 0x2B01;
  pc::Int21(r);
  EXPECT_NE(r.AL(), 0xFF);
}

}  // namespace
