// The number field: its bounds, reading the typed text, and the messages shown while it is wrong.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/typed_fields.h"
#include "input_fixture.h"
#include "platform/mouse_driver.h"

namespace input_test {
namespace {

constexpr int kCol = 10, kRow = 5;
constexpr int kMessageRow = kRow + 1;   // below the field while MessageRow is 0
constexpr uint8_t kMessageAttr = 0x0C;  // light red on black

const std::string kInvalid = "Invalid number - press any key to resume";

// The bounds come as text because the message shows the limits in force, which can differ from the
// arguments: bounds 0 and 0 are shown as -32768 and 32767.
std::string RangeMessage(const std::string& low, const std::string& high) {
  return "Error value must be in the range " + low + " to " + high + " - press any key to resume";
}

// The message as the row shows it: centred in 80 cells between spaces.
std::string Centred(const std::string& text) {
  // With an odd remainder the extra space goes to the right: a 69-character message gets 5 spaces
  // before it and 6 after. The text must not exceed 80 characters, or the unsigned subtraction
  // would wrap; the longest range message has 74.
  const size_t left = (80 - text.size()) / 2;
  return std::string(left, ' ') + text + std::string(80 - left - text.size(), ' ');
}

// Each test schedules its keys, then Read runs the number field until it is left. A wrong number
// opens a message that waits for a key of its own before the field is edited again. That key
// counts in BeforeKey too, so snapshot indexes must allow for it.
class NumberFieldTest : public InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    // Painted before any message appears, so that a row put back as plain blanks would be noticed.
    PaintRow(kMessageRow);
  }
  // A row of varied characters and colours, to see it put back exactly.
  static void PaintRow(int row) {
    // A row takes 160 bytes, two for each cell, with the character in the low byte and the colour
    // in the high byte. For row 6, column 1 this writes character 34 with colour 7 at offset 800.
    for (int col = 1; col <= 80; ++col)
      pc::PokeW(pc::kColourTextSegment, static_cast<uint16_t>((row - 1) * 160 + (col - 1) * 2),
                static_cast<uint16_t>(((col * 7) & 0xFF) << 8 | (33 + col)));
  }
  int16_t Read(int16_t value, int16_t low, int16_t high, int width = 3) {
    ReadNumber(kCol, kRow, static_cast<uint8_t>(width), "", 0, value, low, high);
    // The parameter is a copy that ReadNumber changes in place, so returning it also shows changes
    // made before the first key.
    return value;
  }
  int Beeps() const {
    int count = 0;
    for (const headless::Tone& tone : host_.Tones()) count += tone.Hz == 500;
    return count;
  }
  // The field's characters, pad shown as '.'.
  static std::string Field(const Snapshot& s, int width = 3) {
    std::string text = s.Text(kCol, kRow, width);
    for (char& c : text)
      if (static_cast<uint8_t>(c) == 250) c = '.';
    return text;
  }
};

TEST_F(NumberFieldTest, ValueOutsideTheBoundsIsRaisedToTheLowerBoundBeforeItIsShown) {
  Keys({"Esc"});
  EXPECT_EQ(Read(0, 1, 10), 1);  // changed even though the field was left with Esc
  EXPECT_EQ(Field(host_.BeforeKey.at(0)), "1..");
}

TEST_F(NumberFieldTest, ValueAboveTheBoundsIsSetToTheLowerBound) {
  Keys({"Enter"});
  // A value that is too high goes to the lower bound, 1, and is not cut to the nearer bound, 99.
  EXPECT_EQ(Read(500, 1, 99), 1);
}

TEST_F(NumberFieldTest, ZeroShowsAsAnEmptyFieldUnderBlankZero) {
  Keys({"Esc"});
  Read(0, 0, 99);
  EXPECT_EQ(Field(host_.BeforeKey.at(0)), "...");
  EditorSettings.BlankZero = false;
  Keys({"Esc"});
  Read(0, 0, 99);
  // Snapshots go on counting across both reads. The first Esc took index 0, so the second field is
  // at 1.
  EXPECT_EQ(Field(host_.BeforeKey.at(1)), "0..");
}

TEST_F(NumberFieldTest, EmptyFieldIsLeftWhenAllowed) {
  Keys({"Alt+D", "Enter"});
  // Leaving an emptied field stores nothing: the result is the old 42, not 0.
  EXPECT_EQ(Read(42, 0, 99), 42);
  EXPECT_EQ(Beeps(), 0);
}

TEST_F(NumberFieldTest, AcceptedEscKeepsTheValue) {
  Keys({"Alt+D", "7", "Esc"});
  EXPECT_EQ(Read(42, 0, 99), 42);
}

TEST_F(NumberFieldTest, EmptyFieldGivesTheInvalidMessageWhenNotAllowed) {
  EditorSettings.AllowEmptyNumber = false;
  const std::string row_before = RowBytes(kMessageRow);
  // Zero is shown blank, so Enter at once meets an empty field. Space answers the message and is
  // not passed on to the field, then 5 and Enter finish it. Index 1 is therefore the message and
  // index 2 the field again.
  Keys({"Enter", "Space", "5", "Enter"});
  EXPECT_EQ(Read(0, 0, 99), 5);

  const Snapshot& message = host_.BeforeKey.at(1);
  EXPECT_EQ(message.Text(1, kMessageRow, 80), Centred(kInvalid));
  // The spaces around the text have the message colour too, so the message covers the full row.
  for (int col = 1; col <= 80; ++col) EXPECT_EQ(message.Attr(col, kMessageRow), kMessageAttr);
  EXPECT_EQ(Beeps(), 1);
  // After the key the row is as it was, while the field is edited again and afterwards.
  EXPECT_EQ(host_.BeforeKey.at(2).Screen.substr((kMessageRow - 1) * 160, 160), row_before);
  EXPECT_EQ(RowBytes(kMessageRow), row_before);
}

TEST_F(NumberFieldTest, NumberBelowTheRangeGivesTheRangeMessageAndKeepsTheText) {
  const std::string row_before = RowBytes(kMessageRow);
  // -5 is a readable number outside 0 to 99, which is why the range message appears and not the
  // invalid one. The message is at index 3, before Space; the two Backspaces then remove the "-5"
  // that was kept.
  Keys({"-", "5", "Enter", "Space", "Backspace", "Backspace", "7", "Enter"});
  EXPECT_EQ(Read(0, 0, 99), 7);

  const Snapshot& message = host_.BeforeKey.at(3);
  EXPECT_EQ(message.Text(1, kMessageRow, 80), Centred(RangeMessage("0", "99")));
  EXPECT_EQ(message.Attr(1, kMessageRow), kMessageAttr);
  EXPECT_EQ(Field(host_.BeforeKey.at(4)), "-5.");  // another key keeps what was typed
  EXPECT_EQ(host_.BeforeKey.at(4).Screen.substr((kMessageRow - 1) * 160, 160), row_before);
  EXPECT_EQ(Beeps(), 1);
}

struct EscCase {
  const char* Name;
  int16_t Value;
  // A value of 0 starts as a blank field, so its keys are typed straight in; 42 has to be cleared
  // with Alt+D first.
  std::vector<std::string_view> Keys;  // typed over the field's text; Enter and Esc follow
  const char* Shown;                   // the field after Esc at the message
};

class EscAtMessageTest : public NumberFieldTest, public ::testing::WithParamInterface<EscCase> {};

TEST_P(EscAtMessageTest, EscPutsTheValueBackAsDigits) {
  const EscCase& c = GetParam();
  Keys(c.Keys);
  // The first Enter raises the message, Esc answers it and puts the old value back, and the last
  // Enter stores that value. Esc here does not leave the field.
  Keys({"Enter", "Esc", "Enter"});
  EXPECT_EQ(Read(c.Value, 0, 99), c.Value);
  // Zero appears as "0.." after Esc, although BlankZero is on and the same value was blank when
  // the field opened.
  EXPECT_EQ(Field(host_.BeforeKey.back()), c.Shown);
  EXPECT_EQ(Beeps(), 1);
}

// A sign alone is not a number and gives the invalid message, while "-5" and "123" can be read but
// lie outside 0 to 99. Esc restores the value in the same way after either message.
INSTANTIATE_TEST_SUITE_P(Messages, EscAtMessageTest,
                         ::testing::Values(EscCase{"RangeZeroShowsZero", 0, {"-", "5"}, "0.."},
                                           EscCase{
                                               "RangeValue", 42, {"Alt+D", "1", "2", "3"}, "42."},
                                           EscCase{"InvalidZeroShowsZero", 0, {"+"}, "0.."},
                                           EscCase{"InvalidValue", 42, {"Alt+D", "-"}, "42."}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(NumberFieldTest, MessageFollowsMessageRow) {
  EditorSettings.MessageRow = 25;
  PaintRow(25);
  const std::string row_before = RowBytes(25);
  // The lone '+' is refused on Enter, so the message is up at index 2, before Esc.
  Keys({"+", "Enter", "Esc", "Enter"});
  Read(0, 0, 99);
  EXPECT_EQ(host_.BeforeKey.at(2).Text(1, 25, 80), Centred(kInvalid));
  EXPECT_EQ(RowBytes(25), row_before);
}

TEST_F(NumberFieldTest, MessageOfAFieldOnTheLastRowIsAboveIt) {
  Keys({"+", "Enter", "Esc", "Enter"});
  int16_t value = 0;
  // Below row 25 there is no row left, so the message goes to row 24.
  ReadNumber(kCol, 25, 3, "", 0, value, 0, 99);
  EXPECT_EQ(host_.BeforeKey.at(2).Text(1, 24, 80), Centred(kInvalid));
}

struct MessageRowCase {
  int Setting, FieldRow, Expected;
};

class MessageRowTest : public InputTest, public ::testing::WithParamInterface<MessageRowCase> {};

TEST_P(MessageRowTest, RowForMessages) {
  EditorSettings.MessageRow = static_cast<uint8_t>(GetParam().Setting);
  EXPECT_EQ(MessageRowFor(static_cast<uint8_t>(GetParam().FieldRow)), GetParam().Expected);
}

// Settings 1 and 25 are used as they stand, whatever the field's row. 0, 26 and 200 name no screen
// row, so the message goes just below the field: row 10 gives 11. A field on row 25 gives 24.
INSTANTIATE_TEST_SUITE_P(Rows, MessageRowTest,
                         ::testing::Values(MessageRowCase{25, 10, 25}, MessageRowCase{1, 10, 1},
                                           MessageRowCase{0, 10, 11}, MessageRowCase{0, 24, 25},
                                           MessageRowCase{0, 25, 24}, MessageRowCase{26, 10, 11},
                                           MessageRowCase{200, 25, 24}),
                         [](const auto& info) {
                           // GoogleTest needs a unique name for each case, built from letters,
                           // digits and underscores, so the two numbers are joined with words.
                           return "Setting" + std::to_string(info.param.Setting) + "Field" +
                                  std::to_string(info.param.FieldRow);
                         });

// ---- bounds and reading the number ----

TEST_F(NumberFieldTest, UpperZeroWithAPositiveLowerBoundKeepsTheLowerBound) {
  // 0 is raised to 5 before it is shown; 3 is refused; Esc brings back the 5, which Enter stores.
  Keys({"Backspace", "3", "Enter", "Esc", "Enter"});
  // An upper bound of 0 is read as no upper limit before the bounds are compared, so 5 stays the
  // lower bound and the message shows 5 to 32767.
  EXPECT_EQ(Read(0, 5, 0, 6), 5);
  ASSERT_EQ(Beeps(), 1);
  EXPECT_EQ(host_.BeforeKey.at(3).Text(1, kMessageRow, 80), Centred(RangeMessage("5", "32767")));
}

struct BoundsCase {
  const char* Name;
  int16_t Low, High;
  const char* Typed;
  bool Accepted;
  const char* ShownLow;  // the bounds in the range message when refused
  const char* ShownHigh;
};

class BoundsTest : public NumberFieldTest, public ::testing::WithParamInterface<BoundsCase> {};

TEST_P(BoundsTest, NumberIsStoredOnlyWithinTheBounds) {
  const BoundsCase& c = GetParam();
  // Each character is scheduled as a key of its own. The field starts blank because the value is
  // 0, so the typed text is all it holds.
  for (const char* p = c.Typed; *p; ++p) Key(std::string_view(p, 1));
  // Refused: Esc at the message brings back the old value 0, which Enter then stores.
  Keys({"Enter", "Esc", "Enter"});
  // Six cells are needed for a sign and five digits, as in "-32768".
  const int16_t result = Read(0, c.Low, c.High, 6);
  // An accepted number ends the field at the first Enter, and the Esc and Enter scheduled after it
  // are not used.
  if (c.Accepted) {
    EXPECT_EQ(result, std::stoi(c.Typed));
    EXPECT_EQ(Beeps(), 0);
  } else {
    EXPECT_EQ(result, 0);
    ASSERT_EQ(Beeps(), 1);
    // The typed characters take the first indexes and Enter the next, so the message is seen one
    // later: for "-6" that is index 3.
    const Snapshot& message = host_.BeforeKey.at(std::string(c.Typed).size() + 1);
    EXPECT_EQ(message.Text(1, kMessageRow, 80), Centred(RangeMessage(c.ShownLow, c.ShownHigh)));
  }
}

// Bounds 0 and 0 remove both limits. Otherwise an upper 0 means up to 32767, and a lower bound not
// below the upper one means down to -32768, so 10 and 5 accept anything up to 5. The number must
// be checked before it is cut to 16 bits: 65536 would wrap to 0 and 65579 to 43, both inside 0 to
// 99, yet both must be refused.
INSTANTIATE_TEST_SUITE_P(
    Bounds, BoundsTest,
    ::testing::Values(
        BoundsCase{"ZeroAndZeroTakeTheLowest", 0, 0, "-32768", true, "", ""},
        BoundsCase{"ZeroAndZeroTakeTheHighest", 0, 0, "32767", true, "", ""},
        BoundsCase{"UpperZeroMeansNoUpperLimit", -5, 0, "32767", true, "", ""},
        BoundsCase{"UpperZeroKeepsTheLowerBound", -5, 0, "-6", false, "-5", "32767"},
        BoundsCase{"LowerNotBelowUpperMeansNoLowerLimit", 10, 5, "-32768", true, "", ""},
        BoundsCase{"LowerNotBelowUpperKeepsTheUpperBound", 10, 5, "6", false, "-32768", "5"},
        BoundsCase{"AboveTheUpperBound", 0, 99, "100", false, "0", "99"},
        BoundsCase{"OnTheUpperBound", 0, 99, "99", true, "", ""},
        BoundsCase{"LeadingZeros", 0, 99, "000042", true, "", ""},
        BoundsCase{"PlusSign", 0, 99, "+42", true, "", ""},
        BoundsCase{"MinusZero", 0, 99, "-0", true, "", ""},
        BoundsCase{"JustPastSixteenBits", 0, 0, "32768", false, "-32768", "32767"},
        BoundsCase{"JustBelowSixteenBits", 0, 0, "-32769", false, "-32768", "32767"},
        BoundsCase{"WouldWrapToInRange", 0, 99, "65536", false, "0", "99"},
        BoundsCase{"WouldWrapToSmall", 0, 99, "65579", false, "0", "99"},
        BoundsCase{"SixNines", 0, 0, "999999", false, "-32768", "32767"}),
    [](const auto& info) { return std::string(info.param.Name); });

// ---- a mouse dismisses a message ----

class MouseMessageTest : public NumberFieldTest {
 protected:
  // Replaces the inherited set-up to start a machine with a mouse, so it has to paint the message
  // row itself. The pointer event gives the tests a known position to move from.
  void SetUp() override {
    Start(pc::MachineConfig{.MousePresent = true});
    PaintRow(kMessageRow);
    host_.SchedulePointer(1000, 320, 200, 0);
  }
};

TEST_F(MouseMessageTest, MoveDismissesTheMessage) {
  const std::string row_before = RowBytes(kMessageRow);
  host_.ScheduleKey(100'000, {'+', 0x0D});
  host_.ScheduleKey(200'000, {13, 0x1C});
  host_.SchedulePointer(400'000, 320, 200 - 16, 0);  // one row up: 128
  host_.ScheduleKey(600'000, {'5', 0x06});
  host_.ScheduleKey(700'000, {13, 0x1C});
  // The '+' survives the message, so the field holds "+5" when the last Enter comes.
  EXPECT_EQ(Read(0, 0, 99), 5);
  EXPECT_EQ(Beeps(), 1);
  // Before '5' the row is back, and the field shows what was typed.
  const Snapshot& after = host_.BeforeKey.at(2);
  EXPECT_EQ(after.Screen.substr((kMessageRow - 1) * 160, 160), row_before);
  EXPECT_EQ(Field(after), "+..");
}

TEST_F(MouseMessageTest, ClickDismissesTheMessage) {
  const std::string row_before = RowBytes(kMessageRow);
  host_.ScheduleKey(100'000, {'+', 0x0D});
  host_.ScheduleKey(200'000, {13, 0x1C});
  // The button is pressed while the message is up and released before '5' is scheduled, so the
  // whole click falls between the two edits.
  host_.SchedulePointer(400'000, 320, 200, pc::kRightButton);
  host_.SchedulePointer(450'000, 320, 200, 0);
  host_.ScheduleKey(900'000, {'5', 0x06});
  host_.ScheduleKey(1'000'000, {13, 0x1C});
  EXPECT_EQ(Read(0, 0, 99), 5);
  const Snapshot& after = host_.BeforeKey.at(2);
  EXPECT_EQ(after.Screen.substr((kMessageRow - 1) * 160, 160), row_before);
  // The click was taken by the message, not refused by the field.
  EXPECT_EQ(Beeps(), 1);
}

}  // namespace
}  // namespace input_test
