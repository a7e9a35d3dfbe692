// The key reader: ordinary and extended keys, the mouse's moves and clicks, and the timed pause.
#include "input/key_reader.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "input_fixture.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/memory.h"
#include "platform/mouse_driver.h"

namespace input_test {
namespace {

// ---- extended keys ----

// One row of the extended-key table: scan codes First..Last give FirstCode onwards, or are
// dropped when FirstCode is -1.
struct ScanRow {
  // Plain ints, so that the loop over a row ending at 255 can step past it and stop.
  int First, Last, FirstCode;
  // Becomes the test's name, so it may hold only letters, digits and underscores and must differ
  // from row to row.
  const char* Keys;
};

// The rows cover 0 to 255 with no gap or overlap; keep it so when splitting one. Codes follow two
// rules: scan + 128 up to 127 (59 gives 187), and scan + 6 from 128 to 140 (128 gives 134). The
// second rule runs into codes of the first: 137 gives 143, as 15 does.
const ScanRow kScanRows[] = {
    {15, 15, 143, "ShiftTab"},
    {16, 25, 144, "AltQtoP"},
    {30, 38, 158, "AltAtoL"},
    {44, 50, 172, "AltZtoM"},
    {59, 68, 187, "F1toF10"},
    {71, 73, 199, "HomeUpPgUp"},
    {75, 75, 203, "Left"},
    {77, 77, 205, "Right"},
    {79, 83, 207, "EndDownPgDnInsDel"},
    {84, 93, 212, "ShiftF1toF10"},
    {94, 103, 222, "CtrlF1toF10"},
    {104, 113, 232, "AltF1toF10"},
    {114, 119, 242, "CtrlPrtScToCtrlHome"},
    {120, 127, 248, "Alt1toAlt8"},
    {128, 140, 134, "Alt9toAltF12"},
    {0, 14, -1, "Dropped0to14"},
    {26, 29, -1, "Dropped26to29"},
    {39, 43, -1, "Dropped39to43"},
    {51, 58, -1, "Dropped51to58"},
    {69, 70, -1, "Dropped69and70"},
    {74, 74, -1, "Dropped74"},
    {76, 76, -1, "Dropped76"},
    {78, 78, -1, "Dropped78"},
    {141, 255, -1, "Dropped141to255"},
};

class ExtendedKeyTest : public InputTest, public ::testing::WithParamInterface<ScanRow> {};

TEST_P(ExtendedKeyTest, EveryScanCodeOfTheRowGivesItsCodeOrIsDropped) {
  const ScanRow& row = GetParam();
  for (int scan = row.First; scan <= row.Last; ++scan) {
    SCOPED_TRACE("scan code " + std::to_string(scan));
    // Character 0 marks the stroke as an extended key, so GetKey has to go by the scan code.
    Stroke({0, static_cast<uint8_t>(scan)});
    if (row.FirstCode < 0) {
      // A dropped key is followed by a real one, which is the one returned.
      Stroke({'k', 0x25});
      EXPECT_EQ(GetKey(), 'k');
    } else {
      // In the row from 16 with first code 144, scan code 20 gives 144 + 4 = 148.
      EXPECT_EQ(GetKey(), row.FirstCode + (scan - row.First));
    }
    // Nothing of the stroke may be left behind, or it would be read as the next scan code's
    // result.
    EXPECT_EQ(pc::KeysWaiting(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, ExtendedKeyTest, ::testing::ValuesIn(kScanRows),
                         [](const auto& info) { return std::string(info.param.Keys); });

struct NamedCase {
  const char* Name;
  int Code;
};

class NamedKeyTest : public InputTest, public ::testing::WithParamInterface<NamedCase> {};

// Pairs such as Shift+Tab and Ctrl+F11 both expect 143: the code alone does not tell a caller
// which was pressed.
TEST_P(NamedKeyTest, KeyGivesItsCode) {
  Keys({GetParam().Name});
  EXPECT_EQ(GetKey(), GetParam().Code);
}

// The editing keys, the overlapping codes of the two rules, and plain characters as themselves.
INSTANTIATE_TEST_SUITE_P(
    Keys, NamedKeyTest,
    ::testing::Values(NamedCase{"Alt+D", 160}, NamedCase{"Home", 199}, NamedCase{"End", 207},
                      NamedCase{"Ins", 210}, NamedCase{"Del", 211}, NamedCase{"Up", 200},
                      NamedCase{"Down", 208}, NamedCase{"Left", 203}, NamedCase{"Right", 205},
                      NamedCase{"Shift+Tab", 143}, NamedCase{"Ctrl+F11", 143},
                      NamedCase{"Alt+Q", 144}, NamedCase{"Ctrl+F12", 144}, NamedCase{"Alt+W", 145},
                      NamedCase{"Alt+F11", 145}, NamedCase{"Alt+E", 146}, NamedCase{"Alt+F12", 146},
                      NamedCase{"F11", 139}, NamedCase{"Alt+9", 134}, NamedCase{"Alt+8", 255},
                      NamedCase{"Ctrl+PgUp", 138}, NamedCase{"Enter", 13}, NamedCase{"Esc", 27},
                      NamedCase{"Backspace", 8}, NamedCase{"a", 'a'}, NamedCase{"~", '~'}),
    [](const auto& info) {
      // GoogleTest allows no signs such as + or ~ in a test name, so they become underscores, and
      // the index keeps the names distinct: Alt+D becomes Alt_D_0.
      std::string name;
      for (char c : std::string(info.param.Name)) name += std::isalnum(c) ? c : '_';
      return name + "_" + std::to_string(info.index);
    });

// 130 is also the code of a pointer move to the left, so the two look alike to a caller that sees
// only the code.
TEST_F(InputTest, CharacterAboveOneTwentySevenArrivesAsItself) {
  Code(130);
  Code(250);
  EXPECT_EQ(GetKey(), 130);
  EXPECT_EQ(GetKey(), 250);
}

// ---- the mouse ----

class MouseKeyTest : public InputTest {
 protected:
  // Replaces the base SetUp, because the driver has to be present before the key reader's start-up
  // looks for it.
  void SetUp() override {
    Start(pc::MachineConfig{.MousePresent = true});
    // The host's first report only fixes where its pointer is; later ones move the driver.
    host_.SchedulePointer(1000, kX, kY, 0);
  }
  // A move of the host's pointer by whole host cells (8 x 16 pixels) from where it started.
  void MoveCells(uint64_t at_ms, int columns, int rows, uint8_t buttons = 0) {
    // Offsets count from the starting point, not from the last move: -4 columns puts the pointer
    // at x = 320 - 32 = 288. Repeating an offset with no buttons is therefore a release without a
    // move.
    host_.SchedulePointer(at_ms * 1000, kX + columns * 8, kY + rows * 16, buttons);
  }
  static constexpr int kX = 320, kY = 200;
};

TEST_F(MouseKeyTest, DriverFoundAtStartUp) {
  EXPECT_TRUE(MouseKeys);
  // Interrupt 0x33 has its vector at 0x33 * 4 = 0xCC.
  pc::PokeW(0, 0xCC, 0);  // the vector's offset half empty: no driver, whatever answers
  // SetUp left MouseKeys true, so this second start-up must actively clear it.
  KeyReaderStart();
  EXPECT_FALSE(MouseKeys);
}

TEST_F(InputTest, NoMouseWithoutDriver) {
  EXPECT_FALSE(MouseKeys);
}

// In cells of 8 x 8 pixels, 319, 103 is the last pixel of cell (39, 12), the cell that the dead
// zones are measured from. The key is there only to let GetKey return.
TEST_F(MouseKeyTest, EveryCallPutsThePointerAtTheReferencePixel) {
  Keys({"a"});
  GetKey();
  EXPECT_EQ(pc::MouseDriverX(), 319);
  EXPECT_EQ(pc::MouseDriverY(), 103);
}

// Columns count to the right and Rows downwards, both from the reference cell.
struct MoveCase {
  const char* Name;
  int Columns, Rows;
  int Code;  // 0: inside the dead zones, no code
};

class MouseMoveTest : public MouseKeyTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MouseMoveTest, MoveFromTheReferenceCellGivesItsCode) {
  const MoveCase& c = GetParam();
  MoveCells(100, c.Columns, c.Rows);
  // Ends the wait when the move gives no code; when it gives one, returning before 500 ms shows
  // that the move and not this key ended the call.
  host_.ScheduleKey(500'000, {'z', 0x2C});
  const KeyCode code = GetKey();
  if (c.Code == 0) {
    EXPECT_EQ(code, 'z');
  } else {
    EXPECT_EQ(code, c.Code);
    EXPECT_LT(NowMs(), 500u);
  }
}

// From cell (39, 12): one row up is enough, down needs three rows, left four columns, right six.
// The vertical tests come first.
INSTANTIATE_TEST_SUITE_P(
    DeadZones, MouseMoveTest,
    ::testing::Values(MoveCase{"OneRowUp", 0, -1, 128}, MoveCase{"TwoRowsDown", 0, 2, 0},
                      MoveCase{"ThreeRowsDown", 0, 3, 129}, MoveCase{"ThreeColumnsLeft", -3, 0, 0},
                      MoveCase{"FourColumnsLeft", -4, 0, 130},
                      MoveCase{"FiveColumnsRight", 5, 0, 0}, MoveCase{"SixColumnsRight", 6, 0, 131},
                      MoveCase{"DownAndRight", 6, 3, 129}, MoveCase{"UpAndLeft", -4, -1, 128},
                      MoveCase{"InsideBoth", 5, 2, 0}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(MouseKeyTest, WiderHorizontalDeadZoneNeedsALongerMove) {
  // Set after SetUp, which puts the zone back to 4. Four columns left gave 130 with that zone and
  // must now give nothing.
  HorizontalDeadZone = 6;
  MoveCells(100, -4, 0);
  host_.ScheduleKey(500'000, {'z', 0x2C});
  EXPECT_EQ(GetKey(), 'z');
}

// A Code of 0 means that the buttons give no code and the later key is returned instead.
struct ClickCase {
  const char* Name;
  uint8_t Buttons;
  int Code;
};

class MouseClickTest : public MouseKeyTest, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(MouseClickTest, ClickGivesItsCodeAfterTheSettlingPause) {
  const ClickCase& c = GetParam();
  MoveCells(100, 0, 0, c.Buttons);
  // The release falls inside the pause that runs from 100 to 300 ms, so the click has to be
  // remembered, not read from the button's state afterwards.
  MoveCells(150, 0, 0, 0);
  host_.ScheduleKey(1'000'000, {'z', 0x2C});
  const KeyCode code = GetKey();
  if (c.Code == 0) {
    EXPECT_EQ(code, 'z');
  } else {
    EXPECT_EQ(code, c.Code);
    EXPECT_GE(NowMs(), 300u);  // pressed at 100 ms, then the 200 ms pause
    EXPECT_LT(NowMs(), 320u);
  }
}

// Left and right pressed together count as neither of the two, so the pair gives no code at all.
INSTANTIATE_TEST_SUITE_P(Buttons, MouseClickTest,
                         ::testing::Values(ClickCase{"Left", pc::kLeftButton, 133},
                                           ClickCase{"Right", pc::kRightButton, 132},
                                           ClickCase{"Both", pc::kLeftButton | pc::kRightButton, 0},
                                           ClickCase{"Middle", pc::kMiddleButton, 0}),
                         [](const auto& info) { return std::string(info.param.Name); });

// The button is never released, so each call finds it still down and pauses 200 ms before giving
// the code again.
TEST_F(MouseKeyTest, HeldButtonRepeatsItsCodeAboutEveryTwoHundredMilliseconds) {
  MoveCells(100, 0, 0, pc::kLeftButton);
  std::vector<uint64_t> times;
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(GetKey(), 133);
    times.push_back(NowMs());
  }
  // Starts at the second time, since the first also holds the 100 ms before the press.
  for (size_t i = 1; i < times.size(); ++i) {
    EXPECT_GE(times[i] - times[i - 1], 200u);
    EXPECT_LT(times[i] - times[i - 1], 220u);
  }
}

TEST_F(MouseKeyTest, PressCountIsEmptiedAfterAClick) {
  // Two quick clicks before the pause ends: after the code the driver's count is emptied.
  MoveCells(100, 0, 0, pc::kLeftButton);
  MoveCells(110, 0, 0, 0);
  MoveCells(120, 0, 0, pc::kLeftButton);
  MoveCells(130, 0, 0, 0);
  host_.ScheduleKey(1'000'000, {'z', 0x2C});
  EXPECT_EQ(GetKey(), 133);
  pc::Registers regs;
  // Mouse function 5 with BX = 0 asks for the left button's presses since the last such call, and
  // returns the count in BX.
  regs.ax = 5;
  regs.bx = 0;
  pc::Int33(regs);
  EXPECT_EQ(regs.bx, 0);
  // The second click, at 120 ms, must not come back as another 133.
  EXPECT_EQ(GetKey(), 'z');
}

TEST_F(MouseKeyTest, ClickOutsideADeadZoneGivesTheMoveAfterThePause) {
  MoveCells(100, 0, -1, pc::kLeftButton);
  // The move outranks the click, giving 128 and not 133, yet the press still brings the 200 ms
  // pause: 100 + 200 = 300.
  EXPECT_EQ(GetKey(), 128);
  EXPECT_GE(NowMs(), 300u);
}

TEST_F(MouseKeyTest, KeyPendingBesideAMouseCodeComesWithTheNextCall) {
  // The key arrives during the pause after the click: the click's code is returned first.
  MoveCells(100, 0, 0, pc::kLeftButton);
  MoveCells(120, 0, 0, 0);
  host_.ScheduleKey(150'000, {'q', 0x10});
  EXPECT_EQ(GetKey(), 133);
  // The key is already in the buffer by now, so GetKey saw both and left the key untouched.
  EXPECT_EQ(pc::KeysWaiting(), 1);
  EXPECT_EQ(GetKey(), 'q');
  EXPECT_EQ(pc::KeysWaiting(), 0);
}

TEST_F(MouseKeyTest, KeyPendingBesideAMoveComesWithTheNextCall) {
  // The button is pressed along with the move only for its pause: it holds GetKey until 300 ms, so
  // that the key at 150 ms arrives before the move's code is returned.
  MoveCells(100, 0, -1, pc::kLeftButton);
  MoveCells(120, 0, -1, 0);
  host_.ScheduleKey(150'000, {'q', 0x10});
  EXPECT_EQ(GetKey(), 128);
  // The pointer is put back at the reference point, so only the key is left.
  EXPECT_EQ(GetKey(), 'q');
}

// All three events fall within one GetKey call: having dropped the first key, it goes on waiting
// for another and passes over the move at 200 ms.
TEST_F(MouseKeyTest, AfterADroppedKeyOnlyTheKeyboardIsWatched) {
  host_.ScheduleKey(100'000, {0, 74});  // dropped
  MoveCells(200, 0, -3);                // would give 128
  host_.ScheduleKey(300'000, {'k', 0x25});
  EXPECT_EQ(GetKey(), 'k');
}

TEST_F(MouseKeyTest, EachCallGivesOneCodeForOneMove) {
  MoveCells(100, 0, -1);
  host_.ScheduleKey(400'000, {'k', 0x25});
  EXPECT_EQ(GetKey(), 128);
  // The host's pointer is still one row up, but the driver's was put back at the reference pixel,
  // so the old move does not count twice.
  EXPECT_EQ(GetKey(), 'k');
}

// ---- the timed pause ----

struct PauseCase {
  // 250 gives 2 - 1 = 1 step, 100 ms; 199 gives 1 - 1 = 0 steps, and a negative time gives none.
  // 32767, the largest 16-bit value, gives 326 steps.
  int Ms;
  uint64_t ExpectedMs;  // (ms div 100) - 1 steps of 100 ms, none below 200
};

class WaitOrKeyTest : public InputTest, public ::testing::WithParamInterface<PauseCase> {};

TEST_P(WaitOrKeyTest, PauseWithoutKeyLastsItsSteps) {
  const uint64_t start = host_.NowMicros();
  WaitOrKey(static_cast<int16_t>(GetParam().Ms));
  // Compared exactly, since the virtual clock moves only as far as the pause waits.
  EXPECT_EQ(host_.NowMicros() - start, GetParam().ExpectedMs * 1000);
}

INSTANTIATE_TEST_SUITE_P(Steps, WaitOrKeyTest,
                         ::testing::Values(PauseCase{30000, 29900}, PauseCase{250, 100},
                                           PauseCase{200, 100}, PauseCase{199, 0},
                                           PauseCase{100, 0}, PauseCase{0, 0}, PauseCase{-3000, 0},
                                           PauseCase{32767, 32600}),
                         [](const auto& info) {
                           // A minus sign is not allowed in a test name, so -3000 becomes
                           // MinusMs3000.
                           int ms = info.param.Ms;
                           return (ms < 0 ? "MinusMs" : "Ms") + std::to_string(ms < 0 ? -ms : ms);
                         });

TEST_F(InputTest, PauseEndsInTheStepAfterAKeyAndTakesIt) {
  host_.ScheduleKey(1'000'000, {'x', 0x2D});
  WaitOrKey(30000);
  EXPECT_GE(host_.NowMicros(), 1'000'000u);
  // One step of 100 ms is the longest the pause may run on after the key; without a key it would
  // last 29.9 seconds.
  EXPECT_LE(host_.NowMicros(), 1'100'000u);
  EXPECT_EQ(pc::KeysWaiting(), 0);
}

// An extended key is read as a 0 and then its scan code. Taking only the 0 would leave F1's 59 to
// be read next as a semicolon, so both the buffer and KeyPressed are checked.
TEST_F(InputTest, PauseTakesAWholeExtendedKey) {
  host_.ScheduleKey(450'000, headless::NamedKey("F1"));
  WaitOrKey(30000);
  EXPECT_LE(host_.NowMicros(), 500'000u);
  EXPECT_EQ(pc::KeysWaiting(), 0);
  EXPECT_FALSE(pc::KeyPressed());
}

TEST_F(MouseKeyTest, MouseDoesNotEndThePause) {
  MoveCells(300, 0, -5, pc::kLeftButton);
  const uint64_t start = host_.NowMicros();
  WaitOrKey(1000);
  // The full 1000 div 100 - 1 = 9 steps pass, although the move and the press at 300 ms would have
  // ended a GetKey.
  EXPECT_EQ(host_.NowMicros() - start, 900'000u);
}

// A key during the pause, by when it comes: the pause ends at the end of the 100 ms step it came
// in (a step ending at the moment it came included), and takes it; the host is woken only by
// the key's coming, never at the ends of the steps between.
struct KeyInPauseCase {
  const char* Name;
  int Ms;
  int64_t KeyAtMicros;  // kBeforePause: pending when the pause begins; kNoKey: none
  uint64_t EndMicros;
  bool Taken;  // the pause took the key (else it is still pending)
  // The pause's waits on its host: one, and one more for a key that comes inside a step (it
  // wakes the host, which then sleeps to the step's end).
  int HostWaits;
};
constexpr int64_t kBeforePause = -1, kNoKey = -2;

class KeyInPauseTest : public InputTest, public ::testing::WithParamInterface<KeyInPauseCase> {};

TEST_P(KeyInPauseTest, PauseEndsAtTheEndOfTheKeysStep) {
  const KeyInPauseCase& c = GetParam();
  if (c.KeyAtMicros == kBeforePause) pc::PushKey('x', 0x2D);
  if (c.KeyAtMicros >= 0) host_.ScheduleKey(static_cast<uint64_t>(c.KeyAtMicros), {'x', 0x2D});
  ASSERT_EQ(host_.NowMicros(), 0u);
  WaitOrKey(static_cast<int16_t>(c.Ms));
  EXPECT_EQ(host_.NowMicros(), c.EndMicros);
  host_.AdvanceTo(30'000'000);  // a key still scheduled reaches the buffer
  EXPECT_EQ(pc::KeysWaiting(), c.KeyAtMicros == kNoKey || c.Taken ? 0 : 1);
  EXPECT_EQ(host_.Waits, c.HostWaits);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, KeyInPauseTest,
    ::testing::Values(KeyInPauseCase{"NoKey", 30000, kNoKey, 29'900'000, false, 1},
                      KeyInPauseCase{"LongestPauseNoKey", 32767, kNoKey, 32'600'000, false, 1},
                      KeyInPauseCase{"BeforeThePause", 30000, kBeforePause, 100'000, true, 1},
                      KeyInPauseCase{"InTheFirstStep", 30000, 1, 100'000, true, 2},
                      KeyInPauseCase{"InTheMiddleOfStep11", 30000, 1'050'000, 1'100'000, true, 2},
                      KeyInPauseCase{"JustBeforeStep10Ends", 30000, 999'999, 1'000'000, true, 2},
                      KeyInPauseCase{"AsStep10Ends", 30000, 1'000'000, 1'000'000, true, 1},
                      KeyInPauseCase{"JustAfterStep10Ends", 30000, 1'000'001, 1'100'000, true, 2},
                      KeyInPauseCase{"InTheLastStep", 30000, 29'850'000, 29'900'000, true, 2},
                      KeyInPauseCase{"AsTheLastStepEnds", 30000, 29'900'000, 29'900'000, true, 1},
                      KeyInPauseCase{"AfterThePause", 30000, 29'900'001, 29'900'000, false, 1},
                      KeyInPauseCase{"InTheOneStepOf250", 250, 50'000, 100'000, true, 2},
                      KeyInPauseCase{"InTheSecondStepOf300", 300, 150'000, 200'000, true, 2},
                      // Below 200 ms there is no step: nothing waits, a pending key stays.
                      KeyInPauseCase{"BeforeAPauseOf199", 199, kBeforePause, 0, false, 0},
                      KeyInPauseCase{"DuringAPauseOf199", 199, 50'000, 0, false, 0}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(MouseKeyTest, MouseMovesAndClicksLeaveThePauseAsleepUntilAKey) {
  host_.AdvanceTo(1000);  // the host's first report, which only fixes where its pointer is
  MoveCells(300, 0, -5, pc::kLeftButton);
  MoveCells(420, 6, 3, 0);
  host_.ScheduleKey(650'000, {'x', 0x2D});
  const int waits = host_.Waits;
  WaitOrKey(30000);
  EXPECT_EQ(host_.NowMicros(), 701'000u);  // the end of the step from 601 ms
  EXPECT_EQ(pc::KeysWaiting(), 0);
  // Woken by each of the three, then asleep to the end of the key's step.
  EXPECT_EQ(host_.Waits - waits, 4);
}

// An event handler installed with the driver, taking 30 ms at each call as a handler may (a
// tone's length), so that one called late in a step outlasts the step's end.
void SlowHandler(pc::Registers&) {
  pc::Delay(30);
}

TEST_F(MouseKeyTest, HandlerThatOutlastsAStepMovesTheStepsAfterIt) {
  host_.AdvanceTo(1000);
  pc::Registers regs;
  regs.ax = 0x0C;
  regs.cx = 1;  // pointer moves
  regs.proc = SlowHandler;
  pc::Int33(regs);
  // The pause begins at 1 ms. Called at 380 ms, the handler returns at 410 ms: the fourth step,
  // due to end at 401 ms, ends then, and the five after it each 100 ms later, at 910 ms.
  MoveCells(380, 0, 1);
  WaitOrKey(1000);
  EXPECT_EQ(host_.NowMicros(), 910'000u);
}

}  // namespace
}  // namespace input_test
