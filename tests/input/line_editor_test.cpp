// The line editor: how a field looks, the editing keys, the typing modes, the first-key rule,
// Esc, refused keys, and the cursor given back afterwards.
#include "input/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input_fixture.h"
#include "platform/mouse_driver.h"

namespace input_test {
namespace {

// Columns and rows count from 1, as the loops over 1 to 80 do. Column 10 leaves blank cells on
// both sides, which the look tests need to show that nothing beside the field is painted.
constexpr int kCol = 10, kRow = 5;
// Equals the default PadChar. Shown knows just this one character, so a test that sets another
// PadChar has to compare raw bytes instead.
constexpr uint8_t kPad = 250;

// Keys are scheduled before the edit starts, then Edit runs the editor until a key ends the field.
// The host keeps a snapshot of screen and cursor before each scheduled key, so BeforeKey.at(n) is
// the state after n keys have been handled. Settings changed by a test must be in place before it
// calls Edit, because the colours are read there and the rest is used while the field is open.
class EditorTest : public InputTest {
 protected:
  // Edits a field at (10, 5) with the keys scheduled so far; gives the variable afterwards.
  std::string Edit(std::string_view initial, int width, FieldKind kind = KindText) {
    String text(initial);
    EditField(kCol, kRow, static_cast<uint8_t>(width), EditorSettings.FieldFg,
              EditorSettings.FieldBg, kind, text);
    // EditField works on the variable in place, so this is what a caller would be left with,
    // whether the field was stored or left with Esc.
    return std::string(text.view());
  }
  int Beeps() const {
    int count = 0;
    // A beep is two tones, 500 Hz to start it and 0 to stop it. Counting the 500s gives one for
    // each beep.
    for (const headless::Tone& tone : host_.Tones()) count += tone.Hz == 500;
    return count;
  }
  // The field's text with its pad characters shown as '.'.
  static std::string Shown(const Snapshot& s, int width, int col = kCol) {
    std::string text = s.Text(col, kRow, width);
    // The cast matters where char is signed: the pad byte 250 would then read as -6 and never
    // equal kPad. The change is made in the copy, not in the snapshot.
    for (char& c : text)
      if (static_cast<uint8_t>(c) == kPad) c = '.';
    return text;
  }
  // The cursor's place in the field, from 0.
  static int CursorOffset(const Snapshot& s) { return s.Cursor.Column - kCol; }
  // Needs at least one handled key. When Enter comes last, this is the field with all the editing
  // done but not yet closed.
  const Snapshot& BeforeLastKey() const { return host_.BeforeKey.back(); }
};

// ---- settings ----

TEST_F(EditorTest, StartSetsTheDefaults) {
  // Two settings are spoiled first, so the checks show that EditorStart writes them and did not
  // merely find them right already.
  EditorSettings.PadChar = 1;
  EditorSettings.ExitKeys[0] = 0xFF;
  EditorStart();
  const EditorSettingsRecord& s = EditorSettings;
  EXPECT_EQ(s.PadChar, 250);
  EXPECT_TRUE(s.EscapeAccepted);
  EXPECT_TRUE(s.BeepOnError);
  EXPECT_FALSE(s.InsertMode);
  EXPECT_TRUE(s.AllowEmptyNumber);
  EXPECT_FALSE(s.ReplaceOnFirstKey);
  EXPECT_TRUE(s.BlankZero);
  EXPECT_EQ(s.FieldFg, 0);
  EXPECT_EQ(s.FieldBg, 7);
  EXPECT_EQ(s.MessageFg, 12);
  EXPECT_EQ(s.MessageBg, 0);
  EXPECT_EQ(s.MessageRow, 0);
  EXPECT_EQ(s.LabelFg, 15);
  EXPECT_EQ(s.LabelBg, 0);
  EXPECT_EQ(s.FrameFg, 15);
  EXPECT_EQ(s.FrameBg, 0);
  // ExitKeys is a set of 256 bits: key k is bit k % 8 of byte k / 8. Enter, 13, is bit 5 of byte
  // 1, and it must be the only bit set.
  for (int key = 0; key < 256; ++key)
    EXPECT_EQ((s.ExitKeys[key / 8] >> (key % 8)) & 1, key == 13 ? 1 : 0) << key;
}

TEST_F(EditorTest, MessagesAreWhiteOnAMonochromeAdapter) {
  // The BIOS keeps the current video mode at this offset, and 7 is the monochrome text mode. It
  // has to be poked before the two start calls so that they run with that mode in place; the
  // message colour then comes out as 15 instead of 12.
  pc::PokeB(pc::kBiosDataSegment, 0x49, 7);
  InitScreenWriter();
  EditorStart();
  EXPECT_EQ(EditorSettings.MessageFg, 15);
}

// ---- how the field looks ----

struct LookCase {
  const char* Name;
  // May be longer than Width; the field then shows just the first Width characters.
  const char* Text;
  int Width;
  bool InsertMode;
  // Exactly Width characters, with pad written as '.'.
  const char* Shown;
  int CursorOffset;
  int Start, End;  // the cursor's shape while editing
};

class FieldLookTest : public EditorTest, public ::testing::WithParamInterface<LookCase> {};

TEST_P(FieldLookTest, FieldShowsTextPadAndCursorThenGivesTheCursorBack) {
  const LookCase& c = GetParam();
  EditorSettings.InsertMode = c.InsertMode;
  // The cursor is put away from the field and hidden, so that the last check can tell a true
  // restore from one that merely leaves the cursor visible or inside the field.
  PlaceCursor(3, 3);
  CursorOff();
  Keys({"Enter"});
  Edit(c.Text, c.Width);

  const Snapshot& during = host_.BeforeKey.at(0);
  EXPECT_EQ(Shown(during, c.Width), c.Shown);
  // Background 7 in the high half and foreground 0 in the low half give 0x70. Pad cells must have
  // it too, not just the cells with text.
  for (int i = 0; i < c.Width; ++i) EXPECT_EQ(during.Attr(kCol + i, kRow), 0x70) << i;
  // Nothing beside the field is touched.
  EXPECT_EQ(during.Text(kCol - 1, kRow, 1), " ");
  EXPECT_EQ(during.Text(kCol + c.Width, kRow, 1), " ");
  EXPECT_EQ(during.Attr(kCol + c.Width, kRow), 0x07);
  EXPECT_EQ(during.Cursor, (CursorState{kCol + c.CursorOffset, kRow, c.Start, c.End}));

  // Start 14 with end 0 is the hidden shape left by CursorOff. Both the place and the shape must
  // return, although the editor showed its own cursor in between.
  EXPECT_EQ(BiosCursor(), (CursorState{3, 3, 14, 0}));
}

INSTANTIATE_TEST_SUITE_P(Look, FieldLookTest,
                         ::testing::Values(LookCase{"Empty", "", 5, false, ".....", 0, 6, 7},
                                           LookCase{"Short", "ab", 5, false, "ab...", 2, 6, 7},
                                           LookCase{"ShortInsert", "ab", 5, true, "ab...", 2, 4, 7},
                                           LookCase{"Full", "abcde", 5, false, "abcde", 4, 6, 7},
                                           LookCase{"LongerThanField", "abcdefgh", 5, false,
                                                    "abcde", 4, 6, 7},
                                           LookCase{"OneCell", "", 1, true, ".", 0, 4, 7}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(EditorTest, FieldUsesTheGivenColoursAndPadCharacter) {
  EditorSettings.FieldFg = 14;
  EditorSettings.FieldBg = 1;
  EditorSettings.PadChar = 176;
  Keys({"Enter"});
  Edit("x", 3);
  const Snapshot& during = host_.BeforeKey.at(0);
  // 176 is 0xB0. The bytes are compared directly because Shown turns only the pad character 250
  // into a dot.
  EXPECT_EQ(during.Text(kCol, kRow, 3), "x\xB0\xB0");
  // Background 1 and foreground 14 combine to 0x1E.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(during.Attr(kCol + i, kRow), 0x1E);
}

TEST_F(EditorTest, FieldPastColumn80IsMovedToEndThere) {
  String text("ab");
  Keys({"End", "Enter"});
  // Five cells from column 78 would reach 82, so the field moves left by two and covers 76 to 80.
  // The text then stands at 76 and 77, and the cell at 75 must keep its old colour.
  EditField(78, kRow, 5, 0, 7, KindText, text);
  const Snapshot& during = host_.BeforeKey.at(0);
  EXPECT_EQ(during.Text(76, kRow, 2), "ab");
  EXPECT_EQ(static_cast<uint8_t>(during.Text(80, kRow, 1)[0]), kPad);
  EXPECT_EQ(during.Attr(75, kRow), 0x07);
  EXPECT_EQ(during.Text(1, kRow + 1, 1), " ");  // nothing wraps into the next row
  // After End the cursor is behind the two characters: 76 + 2 = 78.
  EXPECT_EQ(host_.BeforeKey.at(1).Cursor.Column, 78);
}

TEST_F(EditorTest, FieldEndsWithTheVariableShown) {
  Keys({"Alt+D", "x", "Enter"});
  Edit("abc", 5);
  // Read from the screen after the edit, not from a snapshot. The second cell held 'b' at the
  // start, so finding pad there shows that the rest of the old text was wiped.
  EXPECT_EQ(TextAt(kCol, kRow, 2), "x\xFA");
  EXPECT_EQ(LastExitKey, 13);
}

// ---- the editing keys ----

struct EditCase {
  const char* Name;
  const char* Text;
  int Width;
  bool Insert;
  // Names such as "Home" or single characters; "#130" gives a key by its code.
  std::vector<std::string_view> Keys;  // Enter follows
  const char* Result;
  int CursorOffset;  // just before Enter
};

class EditingKeyTest : public EditorTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(EditingKeyTest, KeysChangeTextAndCursor) {
  const EditCase& c = GetParam();
  EditorSettings.InsertMode = c.Insert;
  Keys(c.Keys);
  Keys({"Enter"});
  EXPECT_EQ(Edit(c.Text, c.Width), c.Result);
  // The last snapshot is the one before Enter, so it holds the cursor as the listed keys left it.
  EXPECT_EQ(CursorOffset(BeforeLastKey()), c.CursorOffset);
  // What was shown just before Enter is the text that is stored.
  std::string shown = Shown(BeforeLastKey(), c.Width);
  // Only the start of the field is compared, as the cells after the result hold pad.
  EXPECT_EQ(shown.substr(0, std::string(c.Result).size()), c.Result);
  // Keys with nothing to do, such as Backspace on the first cell or a character inserted into a
  // full field, are dropped without a sound. That sets them apart from refused keys.
  EXPECT_EQ(Beeps(), 0);
}

// The cursor stops one place after the text, or on the last cell when the field is full. In
// OverwriteRunsOnTheLastCell, a, b and c fill three cells, the cursor stays at 2, and d replaces
// c, giving "abd". MouseSideways uses 130 for left and 131 for right: from 3 the cursor goes to 1,
// x replaces b and moves it to 2, one step right makes 3, and y is added there, giving "axcy" with
// the cursor at 4.
INSTANTIATE_TEST_SUITE_P(
    Keys, EditingKeyTest,
    ::testing::Values(
        EditCase{"HomeThenOverwrite", "abc", 5, false, {"Home", "x"}, "xbc", 1},
        EditCase{"HomeThenInsert", "abc", 5, true, {"Home", "x"}, "xabc", 1},
        EditCase{"LeftLeftDel", "abc", 5, false, {"Left", "Left", "Del"}, "ac", 1},
        EditCase{"DelAfterTheText", "abc", 5, false, {"Del"}, "abc", 3},
        EditCase{"Backspace", "abc", 5, false, {"Backspace"}, "ab", 2},
        EditCase{"BackspaceInTheMiddle", "abc", 5, false, {"Left", "Backspace"}, "ac", 1},
        EditCase{"BackspaceOnFirstCell", "abc", 5, false, {"Home", "Backspace"}, "abc", 0},
        EditCase{"AltDClears", "abc", 5, false, {"Alt+D", "z"}, "z", 1},
        EditCase{"RightStopsAfterTheText",
                 "abc",
                 5,
                 false,
                 {"Home", "Right", "Right", "Right", "Right", "Right"},
                 "abc",
                 3},
        EditCase{"RightStopsOnTheLastCell",
                 "abcde",
                 5,
                 false,
                 {"Home", "Right", "Right", "Right", "Right", "Right", "Right"},
                 "abcde",
                 4},
        EditCase{
            "LeftStopsOnTheFirstCell", "ab", 5, false, {"Left", "Left", "Left", "Left"}, "ab", 0},
        EditCase{"EndOfShortText", "ab", 5, false, {"Home", "End"}, "ab", 2},
        EditCase{"EndOfFullField", "abcde", 5, false, {"Home", "End"}, "abcde", 4},
        EditCase{"EndOnLastCell", "abcde", 5, false, {"End"}, "abcde", 4},
        EditCase{"OverwriteFullFieldKeepsCursor", "abcde", 5, false, {"z"}, "abcdz", 4},
        EditCase{"InsertIntoFullFieldDropsSilently", "abcde", 5, true, {"Home", "z"}, "abcde", 0},
        EditCase{"InsertFillsTheField", "abcd", 5, true, {"Home", "z"}, "zabcd", 1},
        EditCase{"InsertOnTheLastCell", "abcd", 5, true, {"z"}, "abcdz", 4},
        EditCase{"OverwriteRunsOnTheLastCell", "", 3, false, {"a", "b", "c", "d"}, "abd", 2},
        EditCase{"InsToggles", "abc", 5, false, {"Home", "Ins", "x"}, "xabc", 1},
        EditCase{"InsTogglesBack", "abc", 5, false, {"Home", "Ins", "Ins", "x"}, "xbc", 1},
        EditCase{"MouseSideways", "abc", 5, false, {"#130", "#130", "x", "#131", "y"}, "axcy", 4},
        EditCase{"MouseRightStopsAfterText", "ab", 5, false, {"#131", "#131"}, "ab", 2},
        EditCase{"MouseUpAndDownDoNothing", "abc", 5, false, {"#128", "#129"}, "abc", 3}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(EditorTest, InsSwitchesTheCursorShape) {
  Keys({"Ins", "Ins", "Enter"});
  Edit("abc", 5);
  EXPECT_EQ(host_.BeforeKey.at(0).Cursor.Start, 6);  // overwrite: underline
  EXPECT_EQ(host_.BeforeKey.at(1).Cursor.Start, 4);  // insert: lower half
  EXPECT_EQ(host_.BeforeKey.at(2).Cursor.Start, 6);
}

TEST_F(EditorTest, InsModeLastsOnlyForItsField) {
  // Keys for two fields are scheduled at once; the first Edit takes Ins and Enter, the second the
  // rest. Had insert mode carried over, the second result would be "xabc".
  Keys({"Ins", "Enter", "Home", "x", "Enter"});
  Edit("abc", 5);
  EXPECT_EQ(Edit("abc", 5), "xbc");
}

TEST_F(EditorTest, RealMouseMovesTheCursorSideways) {
  Start(pc::MachineConfig{.MousePresent = true});
  host_.SchedulePointer(1000, 320, 200, 0);
  // The 32 pixels count as a single step left, not one per column. The cursor goes from 3 to 2, so
  // x replaces c; a second step would have given "axc".
  host_.SchedulePointer(200'000, 320 - 4 * 8, 200, 0);  // four columns left: 130
  host_.ScheduleKey(300'000, {'x', 0x2D});
  host_.ScheduleKey(400'000, {13, 0x1C});
  EXPECT_EQ(Edit("abc", 5), "abx");
}

// ---- kinds ----

struct KindCase {
  const char* Name;
  FieldKind Kind;
  const char* Text;
  // Each list holds its own Enter where one is needed, since a yes/no answer ends the field
  // without it.
  std::vector<std::string_view> Keys;  // nothing follows
  const char* Result;
  int Beeps;
};

class FieldKindTest : public EditorTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(FieldKindTest, KindAcceptsItsCharacters) {
  const KindCase& c = GetParam();
  Keys(c.Keys);
  // A key after the field: a yes/no answer must have ended it already.
  Keys({"#255"});
  // A yes/no field is one cell wide; the other kinds get 10, enough for the longest text typed
  // here.
  EXPECT_EQ(Edit(c.Text, c.Kind == KindYesNo ? 1 : 10, c.Kind), c.Result);
  EXPECT_EQ(Beeps(), c.Beeps);
  // Moves the clock to the end of the schedule so that the extra key has arrived. Exactly one key
  // waiting means the field ended on the key it should have; an editor still running would have
  // taken this one as well.
  host_.AdvanceTo(next_ms_ * 1000);
  EXPECT_EQ(pc::KeysWaiting(), 1);
}

// Letters fields take the space, so only '1' and '.' are refused there. A sign is accepted only
// with the cursor on the first cell: after Home in "42", '-' overwrites the 4 and gives "-2".
// Yes/no fields turn y and n into capitals and end at once, even after being emptied, while Ins is
// ignored silently and so is not among the three beeps of YesNoRefusesOtherKeys.
INSTANTIATE_TEST_SUITE_P(
    Kinds, FieldKindTest,
    ::testing::Values(
        KindCase{"TextTakesPunctuation",
                 KindText,
                 "",
                 {"!", "~", "Space", ".", "+", "-", "5", "{", "@", "Enter"},
                 "!~ .+-5{@",
                 0},
        KindCase{"TextKeepsCase", KindText, "", {"a", "B", "Enter"}, "aB", 0},
        KindCase{
            "CapsTurnsLettersIntoCapitals", KindCaps, "", {"a", "b", "1", "z", "Enter"}, "AB1Z", 0},
        KindCase{"LettersRefuseDigitsAndPunctuation",
                 KindLetters,
                 "",
                 {"a", "1", "Space", ".", "b", "N", "Y", "Enter"},
                 "a bNY",
                 2},
        KindCase{"NumberTakesDigits", KindNumber, "", {"1", "2", "Enter"}, "12", 0},
        KindCase{
            "NumberSignOnlyInTheFirstCell", KindNumber, "", {"-", "5", "+", "-", "Enter"}, "-5", 2},
        KindCase{"NumberPlusFirst", KindNumber, "", {"+", "7", "Enter"}, "+7", 0},
        KindCase{"NumberSignAfterHome", KindNumber, "42", {"Home", "-", "Enter"}, "-2", 0},
        KindCase{"NumberRefusesLettersAndDot",
                 KindNumber,
                 "",
                 {"a", ".", "Space", "N", "Y", "3", "Enter"},
                 "3",
                 5},
        KindCase{
            "YesNoRefusesOtherKeys", KindYesNo, "N", {"a", "1", "Space", "Ins", "Enter"}, "N", 3},
        KindCase{"YesNoSmallYEndsAtOnce", KindYesNo, "N", {"y"}, "Y", 0},
        KindCase{"YesNoSmallNEndsAtOnce", KindYesNo, "Y", {"n"}, "N", 0},
        KindCase{"YesNoCapitalEndsAtOnce", KindYesNo, "N", {"Y"}, "Y", 0},
        KindCase{"YesNoEnterKeeps", KindYesNo, "Y", {"Enter"}, "Y", 0},
        KindCase{"YesNoDelEmpties", KindYesNo, "Y", {"Del", "Enter"}, "", 0},
        KindCase{"YesNoAltDEmpties", KindYesNo, "Y", {"Alt+D", "Enter"}, "", 0},
        KindCase{"YesNoAnswerAfterEmptying", KindYesNo, "Y", {"Del", "n"}, "N", 0}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(EditorTest, InsDoesNothingInAYesNoField) {
  Keys({"Ins", "Enter"});
  Edit("Y", 1, KindYesNo);
  // Place and shape are compared together, so a switch to the insert cursor would show here. No
  // beep follows either: the key is ignored, not refused.
  EXPECT_EQ(host_.BeforeKey.at(1).Cursor, host_.BeforeKey.at(0).Cursor);
  EXPECT_EQ(host_.BeforeKey.at(1).Cursor.Start, 6);
  EXPECT_EQ(Beeps(), 0);
}

// ---- the first key ----

struct FirstKeyCase {
  const char* Name;
  FieldKind Kind;
  const char* Text;
  // The first entry alone decides whether the old text is cleared.
  std::vector<std::string_view> Keys;  // Enter follows
  const char* Result;
};

class FirstKeyTest : public EditorTest, public ::testing::WithParamInterface<FirstKeyCase> {};

TEST_P(FirstKeyTest, OnlyACharacterTypedAsTheVeryFirstKeyClearsTheField) {
  const FirstKeyCase& c = GetParam();
  // Off by default, so it must be set before Edit runs.
  EditorSettings.ReplaceOnFirstKey = true;
  Keys(c.Keys);
  Keys({"Enter"});
  // Six cells leave room to append to the three-character texts, so an uncleared field shows as a
  // longer result.
  EXPECT_EQ(Edit(c.Text, 6, c.Kind), c.Result);
}

// The first key uses up the chance to clear, even when it is refused or does nothing, as F1 and
// the mouse move 128 do. Capital N and Y append instead of clearing, and the test is on the
// converted character: y in a capitals field becomes Y and gives "ABCY". In
// NumberMinusAfterDigitsIsRefused the cursor is behind "12", so '-' is refused without clearing
// and the 7 is then appended, giving "127".
INSTANTIATE_TEST_SUITE_P(
    ReplaceOnFirstKey, FirstKeyTest,
    ::testing::Values(FirstKeyCase{"FirstCharacterReplaces", KindText, "abc", {"x"}, "x"},
                      FirstKeyCase{"SecondCharacterAppends", KindText, "abc", {"x", "y"}, "xy"},
                      FirstKeyCase{"AfterHome", KindText, "abc", {"Home", "x"}, "xbc"},
                      FirstKeyCase{"AfterLeft", KindText, "abc", {"Left", "x"}, "abx"},
                      FirstKeyCase{"AfterIns", KindText, "abc", {"Ins", "Home", "x"}, "xabc"},
                      FirstKeyCase{"AfterARefusedKey", KindText, "abc", {"F1", "x"}, "abcx"},
                      FirstKeyCase{"AfterAMouseMoveUp", KindText, "abc", {"#128", "x"}, "abcx"},
                      FirstKeyCase{"CapitalNNeverClears", KindText, "abc", {"N"}, "abcN"},
                      FirstKeyCase{"CapitalYNeverClears", KindText, "abc", {"Y", "x"}, "abcYx"},
                      FirstKeyCase{"LettersNNeverClears", KindLetters, "abc", {"N"}, "abcN"},
                      FirstKeyCase{"CapsSmallYNeverClears", KindCaps, "ABC", {"y"}, "ABCY"},
                      FirstKeyCase{"NumberDigitReplaces", KindNumber, "12", {"7"}, "7"},
                      FirstKeyCase{
                          "NumberMinusAfterDigitsIsRefused", KindNumber, "12", {"-", "7"}, "127"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(EditorTest, WithoutReplaceOnFirstKeyTypingAppends) {
  Keys({"x", "Enter"});
  EXPECT_EQ(Edit("abc", 6), "abcx");
}

// ---- Esc ----

TEST_F(EditorTest, AcceptedEscLeavesTheVariableAndShowsItAgain) {
  Keys({"Alt+D", "x", "Esc"});
  // All seven characters survive although the field shows five, because Esc stores nothing.
  EXPECT_EQ(Edit("abcdefg", 5), "abcdefg");
  EXPECT_EQ(LastExitKey, 27);
  // The old value, cut to the field; the cell after the field keeps what it had.
  EXPECT_EQ(TextAt(kCol, kRow, 6), "abcde ");
  // Writing the full seven characters would have painted this cell in the field's colours.
  EXPECT_EQ(AttrAt(kCol + 5, kRow), 0x07);
}

TEST_F(EditorTest, RefusedEscOnlySounds) {
  EditorSettings.EscapeAccepted = false;
  Keys({"x", "Esc", "y", "Enter"});
  // The x typed before Esc is kept and the y after it is accepted, so the edit simply goes on.
  EXPECT_EQ(Edit("abc", 6), "abcxy");
  EXPECT_EQ(Beeps(), 1);
  EXPECT_EQ(LastExitKey, 13);
}

// ---- exit keys ----

TEST_F(EditorTest, ExitKeysAreTestedBeforeEverythingElse) {
  // Bits are added with |= so that Enter keeps working. Tab is bit 1 of byte 1 and Down, 208, is
  // bit 0 of byte 26; without these bits both keys are refused with a beep.
  EditorSettings.ExitKeys[9 / 8] |= 1 << (9 % 8);      // Tab
  EditorSettings.ExitKeys[208 / 8] |= 1 << (208 % 8);  // Down
  Keys({"x", "Down"});
  EXPECT_EQ(Edit("abc", 6), "abcx");
  EXPECT_EQ(LastExitKey, 208);
  Keys({"y", "Tab"});
  EXPECT_EQ(Edit("abc", 6), "abcy");
  EXPECT_EQ(LastExitKey, 9);
}

TEST_F(EditorTest, ACharacterThatIsAnExitKeyEndsTheFieldUntyped) {
  // 'q' is 113, so this is bit 1 of byte 14. As exit keys are tested first, q ends the field
  // instead of being typed into it.
  EditorSettings.ExitKeys['q' / 8] |= 1 << ('q' % 8);
  Keys({"x", "q"});
  EXPECT_EQ(Edit("abc", 6), "abcx");
  EXPECT_EQ(LastExitKey, 'q');
}

// ---- refused keys ----

struct RefusedCase {
  const char* Name;
  FieldKind Kind;
  std::string_view Key;
};

class RefusedKeyTest : public EditorTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedKeyTest, RefusedKeySoundsAndChangesNothing) {
  const RefusedCase& c = GetParam();
  Keys({c.Key, "Enter"});
  // The cursor starts behind "12", which is what makes '-' a refused key in the number case. The
  // same digits serve the letters field, since text already in a field is not checked against its
  // kind.
  const char* text = c.Kind == KindYesNo ? "Y" : "12";
  EXPECT_EQ(Edit(text, c.Kind == KindYesNo ? 1 : 5, c.Kind), text);

  const Snapshot& before = host_.BeforeKey.at(0);
  const Snapshot& after = host_.BeforeKey.at(1);
  // The whole screen is compared, not just the field, so a stray write anywhere would fail the
  // test.
  EXPECT_EQ(after.Screen, before.Screen);
  EXPECT_EQ(after.Cursor, before.Cursor);

  // One tone starts the beep and one stops it 50,000 microseconds later. The size is asserted
  // because the next checks index both entries.
  ASSERT_EQ(host_.Tones().size(), 2u);
  EXPECT_EQ(host_.Tones()[0].Hz, 500);
  EXPECT_EQ(host_.Tones()[1].Hz, 0);
  EXPECT_EQ(host_.Tones()[1].Micros - host_.Tones()[0].Micros, 50'000u);
}

// Text fields refuse codes 1, 127 and 255. Mouse clicks arrive as 132 and 133 and are handled like
// any other unusable key. Tab and Down are here because only Enter is an exit key by default.
INSTANTIATE_TEST_SUITE_P(
    Refused, RefusedKeyTest,
    ::testing::Values(
        RefusedCase{"F1", KindText, "F1"}, RefusedCase{"Up", KindText, "Up"},
        RefusedCase{"Down", KindText, "Down"}, RefusedCase{"PgUp", KindText, "PgUp"},
        RefusedCase{"PgDn", KindText, "PgDn"}, RefusedCase{"ShiftTab", KindText, "Shift+Tab"},
        RefusedCase{"Tab", KindText, "Tab"}, RefusedCase{"CtrlA", KindText, "#1"},
        RefusedCase{"Delete127", KindText, "#127"}, RefusedCase{"RightClick", KindText, "#132"},
        RefusedCase{"LeftClick", KindText, "#133"}, RefusedCase{"Char255", KindText, "#255"},
        RefusedCase{"LetterInNumber", KindNumber, "a"},
        RefusedCase{"MinusAfterDigits", KindNumber, "-"},
        RefusedCase{"DotInNumber", KindNumber, "."}, RefusedCase{"DigitInYesNo", KindYesNo, "1"},
        RefusedCase{"DigitInLetters", KindLetters, "7"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(EditorTest, SilentWhenBeepOnErrorIsOff) {
  EditorSettings.BeepOnError = false;
  Keys({"F1", "Enter"});
  Edit("abc", 5);
  // Neither the starting nor the stopping tone may be sent.
  EXPECT_TRUE(host_.Tones().empty());
}

TEST_F(EditorTest, RealClickIsRefused) {
  Start(pc::MachineConfig{.MousePresent = true});
  host_.SchedulePointer(1000, 320, 200, 0);
  // Press and release together make one click, so one beep is expected. Enter is scheduled well
  // after the release so that the click is dealt with while the field is still open.
  host_.SchedulePointer(200'000, 320, 200, pc::kLeftButton);
  host_.SchedulePointer(250'000, 320, 200, 0);
  host_.ScheduleKey(600'000, {13, 0x1C});
  EXPECT_EQ(Edit("abc", 5), "abc");
  EXPECT_EQ(Beeps(), 1);
}

}  // namespace
}  // namespace input_test
