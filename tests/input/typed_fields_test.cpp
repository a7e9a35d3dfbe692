// The typed text and yes/no fields, and where a typed field goes with its label and frame.
#include "input/typed_fields.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input_fixture.h"

namespace input_test {
namespace {

constexpr uint8_t kPad = 250;

class TypedFieldTest : public InputTest {
 protected:
  int Beeps() const {
    int count = 0;
    for (const headless::Tone& tone : host_.Tones()) count += tone.Hz == 500;
    return count;
  }
  // Nothing was written into the colour segment beyond the 4000 bytes of the screen.
  static bool NothingPastTheScreen() {
    const uint8_t* past = pc::RamAt(pc::Linear(pc::kColourTextSegment, 4000));
    for (int i = 0; i < 4096; ++i)
      if (past[i] != 0) return false;
    return true;
  }
};

// ---- yes/no ----

struct YesNoCase {
  const char* Name;
  bool Initial;
  std::vector<std::string_view> Keys;
  bool Result;
};

// WithParamInterface adds only the parameter; TestWithParam would bring in a second testing::Test
// base beside the fixture's.
class YesNoTest : public TypedFieldTest, public ::testing::WithParamInterface<YesNoCase> {};

TEST_P(YesNoTest, AnswerIsStoredAsAFlag) {
  const YesNoCase& c = GetParam();
  uint8_t answer = c.Initial;
  Keys(c.Keys);
  Keys({"#255"});  // must still be waiting: Y and N end the field themselves
  ReadYesNo(10, 5, "", 0, answer);
  EXPECT_EQ(answer, c.Result ? 1 : 0);
  EXPECT_EQ(host_.BeforeKey.at(0).Text(10, 5, 1), c.Initial ? "Y" : "N");
  host_.AdvanceTo(next_ms_ * 1000);
  // Exactly one key may be left: none would mean that the field went on and took #255, more than
  // one that it ended before its own keys were used up.
  EXPECT_EQ(pc::KeysWaiting(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, YesNoTest,
    ::testing::Values(YesNoCase{"SmallNEndsAtOnce", true, {"n"}, false},
                      YesNoCase{"SmallYEndsAtOnce", false, {"y"}, true},
                      YesNoCase{"EnterKeepsYes", true, {"Enter"}, true},
                      YesNoCase{"EnterKeepsNo", false, {"Enter"}, false},
                      YesNoCase{"EmptiedIsNo", true, {"Del", "Enter"}, false},
                      YesNoCase{"OtherKeysAreRefused", false, {"x", "1", "Enter"}, false}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(TypedFieldTest, YesNoFieldIsTypedOverEvenInInsertMode) {
  EditorSettings.InsertMode = true;
  uint8_t answer = 1;
  Keys({"Enter"});
  ReadYesNo(10, 5, "", 0, answer);
  // Start is read while the field waits and InsertMode after it has returned: the field
  // overwrites, yet the caller's setting survives.
  EXPECT_EQ(host_.BeforeKey.at(0).Cursor.Start, 6);  // the overwrite cursor
  EXPECT_TRUE(EditorSettings.InsertMode);
}

TEST_F(TypedFieldTest, YesNoReplacesTheAnswerUnderReplaceOnFirstKey) {
  EditorSettings.ReplaceOnFirstKey = true;
  uint8_t answer = 1;
  Keys({"n"});
  ReadYesNo(10, 5, "", 0, answer);
  EXPECT_EQ(answer, 0);
}

// ---- text fields ----

TEST_F(TypedFieldTest, CapsShowsTheOldValueInCapitalsAndStoresCapitals) {
  String80 state("ny");
  // The first snapshot is from before the c is taken, so the capitals there come from the old
  // value itself; the c then joins it as the third letter.
  Keys({"c", "Enter"});
  ReadCaps(10, 5, 3, "", 0, state);
  EXPECT_EQ(host_.BeforeKey.at(0).Text(10, 5, 2), "NY");
  EXPECT_EQ(std::string(state.view()), "NYC");
}

// Esc drops what was typed, not the change to capitals, so even an untouched ca is stored as CA.
TEST_F(TypedFieldTest, CapsKeepsCapitalsEvenAfterEsc) {
  String80 state("ca");
  Keys({"Esc"});
  ReadCaps(10, 5, 2, "", 0, state);
  EXPECT_EQ(std::string(state.view()), "CA");
}

TEST_F(TypedFieldTest, LettersRefuseDigits) {
  String80 name;
  Keys({"B", "o", "1", "b", "Enter"});
  ReadLetters(10, 5, 10, "", 0, name);
  EXPECT_EQ(std::string(name.view()), "Bob");
  EXPECT_EQ(Beeps(), 1);
}

TEST_F(TypedFieldTest, TextStoresWhatIsTypedAndEscKeepsTheOldValue) {
  String80 text("old");
  // Alt+D empties the field first; without it the old letters would still be there beside the new
  // ones.
  Keys({"Alt+D", "n", "e", "w", "Enter"});
  ReadText(10, 5, 10, "", 0, text);
  EXPECT_EQ(std::string(text.view()), "new");
  Keys({"x", "Esc"});
  ReadText(10, 5, 10, "", 0, text);
  EXPECT_EQ(std::string(text.view()), "new");
}

TEST_F(TypedFieldTest, TextKeepsAllEightyCharacters) {
  String80 text;
  std::string typed;
  for (int i = 0; i < 80; ++i) {
    typed += static_cast<char>('a' + i % 26);
    Key(std::string_view(&typed.back(), 1));
  }
  Keys({"Enter"});
  ReadText(1, 5, 80, "", 0, text);
  EXPECT_EQ(std::string(text.view()), typed);
  EXPECT_EQ(TextAt(1, 5, 80), typed);
}

// ---- placing: the forms' rules (no label, no frame) ----

struct PlaceCase {
  const char* Name;
  int Col, Row, Width;
  int ExpectedCol, ExpectedRow;
};

class PlacingTest : public TypedFieldTest, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(PlacingTest, FieldIsMovedOntoTheScreen) {
  const PlaceCase& c = GetParam();
  String80 text;
  Keys({"Enter"});
  ReadText(static_cast<uint8_t>(c.Col), static_cast<uint8_t>(c.Row), static_cast<uint8_t>(c.Width),
           "", 0, text);
  const Snapshot& during = host_.BeforeKey.at(0);
  EXPECT_EQ(during.Cursor.Column, c.ExpectedCol);
  EXPECT_EQ(during.Cursor.Row, c.ExpectedRow);
  EXPECT_EQ(during.Text(c.ExpectedCol, c.ExpectedRow, c.Width),
            std::string(c.Width, static_cast<char>(kPad)));
  // The cells on both sides have to be blank, so a field drawn too wide or in two places shows.
  // Column 1 has no left neighbour, and a field ending in column 80 has no right one.
  if (c.ExpectedCol > 1) {
    EXPECT_EQ(during.Text(c.ExpectedCol - 1, c.ExpectedRow, 1), " ");
  }
  if (c.ExpectedCol + c.Width <= 80) {
    EXPECT_EQ(during.Text(c.ExpectedCol + c.Width, c.ExpectedRow, 1), " ");
  }
  EXPECT_TRUE(NothingPastTheScreen());
}

// A field that would pass column 79 moves left to end there: width 15 at column 70 starts at 79 -
// 15 + 1 = 65, and width 10 at column 200 starts at 70. Column 0 becomes 2, and rows 0 and 26
// become row 2, while row 25 is allowed without a frame. A width of 80 starts in column 1 and
// fills the row.
INSTANTIATE_TEST_SUITE_P(FormRules, PlacingTest,
                         ::testing::Values(PlaceCase{"Unmoved", 4, 17, 75, 4, 17},
                                           PlaceCase{"EndingInColumn79", 65, 5, 15, 65, 5},
                                           PlaceCase{"PastColumn79", 70, 5, 15, 65, 5},
                                           PlaceCase{"ColumnZero", 0, 5, 5, 2, 5},
                                           PlaceCase{"RowZero", 10, 0, 5, 10, 2},
                                           PlaceCase{"RowBelowTheScreen", 10, 26, 5, 10, 2},
                                           PlaceCase{"LastRow", 10, 25, 5, 10, 25},
                                           PlaceCase{"WholeRow", 1, 25, 80, 1, 25},
                                           PlaceCase{"FarRight", 200, 25, 10, 70, 25}),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- placing: labels and frames ----

class LabelTest : public TypedFieldTest {
 protected:
  // Edits an empty text field with this label and frame; gives the field's first cell.
  CursorState Place(int col, int row, int width, const char* label, int frame) {
    String80 text;
    Keys({"Enter"});
    ReadText(static_cast<uint8_t>(col), static_cast<uint8_t>(row), static_cast<uint8_t>(width),
             label, static_cast<uint8_t>(frame), text);
    // Taken from the back because a test may call Place more than once; the one key of this call
    // gives the newest snapshot.
    return host_.BeforeKey.back().Cursor;
  }
};

TEST_F(LabelTest, LabelBesideAnUnframedField) {
  const CursorState field = Place(10, 5, 5, "Name:", 0);
  EXPECT_EQ(field.Column, 15);
  EXPECT_EQ(TextAt(10, 5, 5), "Name:");
  EXPECT_EQ(AttrAt(10, 5), 0x0F);
  EXPECT_EQ(AttrAt(15, 5), 0x70);
}

TEST_F(LabelTest, LabelBesideAFramedField) {
  // Span 5 + 5 + 1: the frame runs from column 10 to 21 over rows 4 to 6.
  const CursorState field = Place(10, 5, 5, "Name:", 1);
  // Column 10 is the frame and 11 to 15 the label, so the field starts at 16. The numbers below
  // are the single-line box characters of code page 437.
  EXPECT_EQ(field.Column, 16);
  EXPECT_EQ(TextAt(11, 5, 5), "Name:");
  EXPECT_EQ(CharAt(10, 4), 218);
  EXPECT_EQ(CharAt(21, 4), 191);
  EXPECT_EQ(CharAt(10, 6), 192);
  EXPECT_EQ(CharAt(21, 6), 217);
  EXPECT_EQ(CharAt(10, 5), 179);
  EXPECT_EQ(CharAt(21, 5), 179);
  EXPECT_EQ(TextAt(11, 4, 10), std::string(10, '\xC4'));
  EXPECT_EQ(AttrAt(10, 4), 0x0F);
  EXPECT_EQ(CharAt(22, 5), ' ');
}

TEST_F(LabelTest, LabelOnTheFrameTopLine) {
  // The leading ^ is not shown; it puts the label on the top line, so the field starts right after
  // the frame. Width 5 puts the right corner at 10 + 5 + 1 = 16.
  const CursorState field = Place(10, 5, 5, "^Name", 2);
  EXPECT_EQ(field.Column, 11);
  EXPECT_EQ(TextAt(10, 4, 7), "\xC9Name\xCD\xBB");  // corner, label, edge, corner at 16
  EXPECT_EQ(CharAt(16, 5), 186);
}

TEST_F(LabelTest, LabelOnTheFrameBottomLineEndsBeforeTheCorner) {
  const CursorState field = Place(10, 5, 5, "_Name", 1);
  EXPECT_EQ(field.Column, 11);
  // Here the label is set against the right corner: five cells between the corners less four
  // letters leave one edge cell before it.
  EXPECT_EQ(TextAt(10, 6, 7), "\xC0\xC4Name\xD9");
}

TEST_F(LabelTest, LongerLabelOnALineWidensTheFrame) {
  Place(10, 5, 3, "^Address", 1);
  // Seven letters need more than the field's 3 cells, so the right corner goes to 10 + 7 + 1 = 18
  // and column 19 stays blank. The literal is split because the A would otherwise be read as part
  // of the hex escape before it.
  EXPECT_EQ(TextAt(10, 4, 10),
            "\xDA"
            "Address"
            "\xBF ");
}

TEST_F(LabelTest, OneCharacterLabelStandsBeside) {
  // With nothing after it, ^ is the label itself and not a position mark: it takes column 11 and
  // the field follows at 12.
  const CursorState field = Place(10, 5, 5, "^", 1);
  EXPECT_EQ(CharAt(11, 5), '^');
  EXPECT_EQ(field.Column, 12);
}

TEST_F(LabelTest, FramedFieldOnTheTopOrBottomRowMovesToRowTwo) {
  // A frame needs a line above and below the field, which leaves rows 2 to 24. Row 25 goes to row
  // 2 as well, not to the nearer 24.
  EXPECT_EQ(Place(10, 1, 5, "", 1).Row, 2);
  EXPECT_EQ(Place(10, 25, 5, "", 1).Row, 2);
  EXPECT_EQ(Place(10, 24, 5, "", 1).Row, 24);
  EXPECT_EQ(CharAt(10, 25), 192);
  EXPECT_TRUE(NothingPastTheScreen());
}

TEST_F(LabelTest, FrameAtTheRightEdgeEndsInColumn80) {
  // Unmoved, the frame would run from column 76 to 82. It is shifted to 74 through 80, which puts
  // the field at 75; an overflow would show in column 1 of the next row.
  const CursorState field = Place(76, 24, 5, "", 1);
  EXPECT_EQ(field.Column, 75);
  EXPECT_EQ(CharAt(80, 23), 191);
  EXPECT_EQ(CharAt(80, 25), 217);
  EXPECT_EQ(CharAt(1, 24), ' ');
  EXPECT_EQ(CharAt(1, 25), ' ');
  EXPECT_TRUE(NothingPastTheScreen());
}

TEST_F(LabelTest, LabelTooLongForTheRowIsCut) {
  const std::string label(80, 'L');
  // The field keeps its 10 cells and the label gives way: 80 - 10 = 70 letters remain, and the
  // field fills columns 71 to 80.
  const CursorState field = Place(1, 25, 10, label.c_str(), 0);
  EXPECT_EQ(field.Column, 71);
  EXPECT_EQ(TextAt(1, 25, 70), std::string(70, 'L'));
  EXPECT_EQ(AttrAt(71, 25), 0x70);
  EXPECT_TRUE(NothingPastTheScreen());
}

TEST_F(LabelTest, WideFramedLabelStaysOnTheScreen) {
  // The corners take columns 1 and 80 and leave 78 cells between them, one fewer than the 79
  // letters after the mark.
  const std::string label = "_" + std::string(79, 'B');
  Place(1, 24, 10, label.c_str(), 1);
  EXPECT_EQ(CharAt(80, 25), 217);
  EXPECT_EQ(CharAt(1, 25), 192);
  EXPECT_TRUE(NothingPastTheScreen());
}

}  // namespace
}  // namespace input_test
