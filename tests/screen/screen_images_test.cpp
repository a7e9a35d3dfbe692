// The seven stored screens: every fixed text with its place and colours, the cells the menus
// and forms write over, and the copy that shows an image.
#include "screen/screen_images.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "hosts/headless/headless.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "screen/screen_writer.h"

namespace {

// Code page 437 characters the texts use.
const std::string kSquare = "\xFE";  // ■
const std::string kDot = "\xFA";     // ·
const std::string kLower = "\xDC";   // ▄
const std::string kUpper = "\xDF";   // ▀
const std::string kShade = "\xB1";   // ▒
const std::string kVert = "\xB3";    // │

// Columns and rows count from 1, as on the 80 by 25 screen; a cell is two bytes, so a row is 160.
// Column 31 of row 23 is at 22 * 160 + 30 * 2 = 3580. Nothing checks the range: the callers keep
// to 1..80 and 1..25.
uint8_t Char(const ScreenImage& image, int col, int row) {
  return image.Cells[(row - 1) * 160 + (col - 1) * 2];
}
// The byte behind the character: the foreground in its low four bits, the background in the high
// four, so 0x71 is blue on light grey.
uint8_t Attr(const ScreenImage& image, int col, int row) {
  return image.Cells[(row - 1) * 160 + (col - 1) * 2 + 1];
}
// Reads on into the next row when the length passes column 80, so a caller has to check first that
// the text fits its row.
std::string Text(const ScreenImage& image, int col, int row, int length) {
  std::string text;
  for (int i = 0; i < length; ++i) text += static_cast<char>(Char(image, col + i, row));
  return text;
}
// A count of 0 gives an empty text. The piece may be several characters long: 26 times a
// three-character box makes 78 cells.
std::string Repeat(int count, const std::string& piece) {
  std::string text;
  for (int i = 0; i < count; ++i) text += piece;
  return text;
}

// A stretch of cells in one attribute. A text's runs stand in order from its first character and
// together must cover it exactly.
struct Run {
  int Count;  // 0: the rest of the text
  uint8_t Attribute;
};

// One expected text with the column and row (from 1) of its first character. The image is held by
// pointer, so the checks read the real screen and not a copy.
struct TextCase {
  const char* What;
  const ScreenImage* Image;
  int Col, Row;
  std::string Text;
  std::vector<Run> Colours;  // empty: the colours are the artist's
};

// Spreads the runs into one attribute per character. {6, 1, 5, 4} for the 16 characters of "Press
// [Enter]..." gives 16 entries.
std::vector<uint8_t> Expand(const std::vector<Run>& runs, size_t length) {
  std::vector<uint8_t> attrs;
  for (const Run& run : runs) {
    // A count of 0 takes what the runs before it left over, so it belongs last, and those runs
    // must not already be longer than the text: the subtraction is unsigned.
    size_t count = run.Count ? static_cast<size_t>(run.Count) : length - attrs.size();
    attrs.insert(attrs.end(), count, run.Attribute);
  }
  return attrs;
}

// An applicant heading up to its colon: every word yellow, brown, then red, "and" all red; the
// colon and the blank behind it light grey; the rest of the line white.
std::vector<Run> Heading(const std::string& text) {
  // "and Literature Applicants: Two..." becomes 3 + 1 cells for "and" and its blank, 1 + 1 + 8 + 1
  // for "Literature" and its blank, 1 + 1 + 8 for "Applicants": 25 cells up to the colon, which is
  // at index 25. The text needs a colon with a blank behind it, and single blanks between the
  // words: an empty word would add a run of 0, which Expand takes for the rest of the text.
  std::vector<Run> runs;
  size_t colon = text.find(':');
  size_t pos = 0;
  while (pos < colon) {
    size_t end = text.find_first_of(" :", pos);
    int length = static_cast<int>(end - pos);
    // The comparison covers the whole word, so a longer word that merely begins with "and" still
    // gets its three colours. A one-letter word is red too, since it has no second letter to turn
    // brown.
    if (text.compare(pos, length, "and") == 0 || length < 2) {
      runs.push_back({length, 0x04});
    } else {
      runs.push_back({1, 0x0E});
      runs.push_back({1, 0x06});
      // A two-letter word ends with its brown letter. Without this test it would add a run of 0
      // cells, and Expand would paint the whole rest of the text red.
      if (length > 2) runs.push_back({length - 2, 0x04});
    }
    // The last word ends at the colon instead of a blank and adds nothing here; the colon has its
    // own run after the loop.
    if (text[end] == ' ') runs.push_back({1, 0x04});
    // Steps over the blank or the colon. Past the colon, pos is greater than colon and the loop
    // ends.
    pos = end + 1;
  }
  runs.push_back({2, 0x07});
  runs.push_back({0, 0x0F});
  return runs;
}

// Joined from pieces because a hex escape takes every hex digit that follows: "\xFA9" would be
// read as one character, not as a dot and a 9. The constants it uses have to be defined above it,
// as they are initialised in the order they stand in the file. It is 17 characters long, columns
// 31 to 47 of the title screen.
const std::string kYear =
    "[" + kSquare + "]  1" + kDot + "9" + kDot + "9" + kDot + "4  [" + kSquare + "]";
// 39 characters. In its colour runs the 30 cells in 0x71 are the 28 behind "VeQ" and then the
// blank and bracket before the second square.
const std::string kTitleBar = "[" + kSquare + "] VeQ Application Generator v1.21 [" + kSquare + "]";

const std::string kThanks8 =
    "and Literature Applicants: Two copies of your work are required with this";
const std::string kThanks11 =
    "Coder Applicants: One copy of your work is required with this application.";
const std::string kThanks13 =
    "Courier Applicants: Becoming a courier for VeQ does not mean you will get";

// Builds the whole table: first the texts listed one by one, then those that follow a pattern,
// added by loops. An entry without colours has only its characters checked here; some of those get
// a looser colour check in the tests of their screen.
std::vector<TextCase> Cases() {
  std::vector<TextCase> cases = {
      {"title year",
       &TitleScreen,
       31,
       23,
       kYear,
       {{1, 0x08},
        {1, 0x0F},
        {1, 0x08},
        {2, 0x0F},
        {1, 0x0F},
        {1, 0x09},
        {1, 0x0F},
        {1, 0x09},
        {1, 0x0F},
        {1, 0x09},
        {1, 0x0F},
        {2, 0x0F},
        {1, 0x08},
        {1, 0x0F},
        {1, 0x08}}},
      {"title left mark", &TitleScreen, 4, 21, "[" + kSquare + "]", {}},
      {"title right mark", &TitleScreen, 72, 21, "[" + kSquare + "]", {}},

      {"main menu title",
       &MainMenuScreen,
       21,
       11,
       kTitleBar,
       {{1, 0x71},
        {1, 0x7F},
        {2, 0x71},
        {1, 0x7E},
        {1, 0x76},
        {1, 0x74},
        {30, 0x71},
        {1, 0x7F},
        {1, 0x71}}},
      {"About label", &MainMenuScreen, 36, 13, "About VeQ", {{0, 0x74}}},
      {"Apply label", &MainMenuScreen, 38, 14, "Apply", {{0, 0x74}}},
      {"QUiT label", &MainMenuScreen, 38, 15, "QUiT", {{0, 0x74}}},
      // The highlight bars: the image holds exactly the bar's text, on the light grey panel.
      {"About bar", &MainMenuScreen, 28, 13, "        About VeQ        ", {{0, 0x74}}},
      {"Apply bar", &MainMenuScreen, 28, 14, "          Apply          ", {{0, 0x74}}},
      {"QUiT bar", &MainMenuScreen, 28, 15, "          QUiT           ", {{0, 0x74}}},

      {"NOTiCE", &FormScreen, 45, 1, kVert + " NOTiCE " + kVert, {}},
      {"notice line 1",
       &FormScreen,
       30,
       3,
       "Lamers need not apply. Talent is required.",
       {{0, 0x71}}},
      {"notice line 2", &FormScreen, 34, 4, "Some moral values are also a plus.", {{0, 0x71}}},
      {"frame top", &FormScreen, 1, 10, "\xDA" + Repeat(78, "\xC4") + "\xBF", {}},
      {"frame left", &FormScreen, 1, 11, kVert, {}},
      {"frame right", &FormScreen, 80, 11, kVert, {}},
      {"frame bottom", &FormScreen, 1, 12, "\xC0" + Repeat(78, "\xC4") + "\xD9", {}},
      {"title place", &FormScreen, 2, 11, Repeat(16, " "), {{0, 0x0F}}},

      {"thanks 4",
       &ThanksScreen,
       10,
       4,
       "Thank you for using the VeQ Application generator. But first:",
       {{0, 0x0B}}},
      {"thanks 7",
       &ThanksScreen,
       1,
       7,
       "ANSi, VGA Artist, Musician,",
       {{1, 0x0E},
        {1, 0x06},
        {3, 0x04},
        {1, 0x04},
        {1, 0x0E},
        {1, 0x06},
        {1, 0x04},
        {1, 0x04},
        {1, 0x0E},
        {1, 0x06},
        {5, 0x04},
        {1, 0x04},
        {1, 0x0E},
        {1, 0x06},
        {7, 0x04}}},
      {"thanks 8", &ThanksScreen, 1, 8, kThanks8, Heading(kThanks8)},
      {"thanks 9", &ThanksScreen, 28, 9, "application.", {{0, 0x0F}}},
      {"thanks 11", &ThanksScreen, 1, 11, kThanks11, Heading(kThanks11)},
      {"thanks 13", &ThanksScreen, 1, 13, kThanks13, Heading(kThanks13)},
      {"thanks 14",
       &ThanksScreen,
       21,
       14,
       "leech/CAE access on BBSes. It is at the sysop's discretion",
       {{0, 0x0F}}},
      {"thanks 15", &ThanksScreen, 21, 15, "to give you leech/CAE access.", {{0, 0x0F}}},
      {"thanks 18",
       &ThanksScreen,
       3,
       18,
       "Your application was saved to VEQ.APP. If you are sending copies of your",
       {{0, 0x0F}}},
      {"thanks 19",
       &ThanksScreen,
       3,
       19,
       "work just zip them up with the application and give the zip file a unique",
       {{0, 0x0F}}},
      {"thanks 20",
       &ThanksScreen,
       3,
       20,
       "name. If you're just sending the application then give it a unique name.",
       {{0, 0x0F}}},
      {"thanks 21",
       &ThanksScreen,
       3,
       21,
       "You can upload your application to the following board:",
       {{0, 0x0F}}},
      {"thanks 24",
       &ThanksScreen,
       33,
       24,
       "Press [Enter]...",
       {{6, 0x0B}, {1, 0x0F}, {5, 0x03}, {4, 0x0F}}},

      {"about left mark", &AboutScreen, 23, 7, kSquare, {}},
      {"about right mark", &AboutScreen, 57, 7, kSquare, {}},
      {"about 10",
       &AboutScreen,
       8,
       10,
       "VeQ is a group dedicated to art, and pretty much just about anything",
       {{0, 0x09}}},
      {"about 11",
       &AboutScreen,
       2,
       11,
       "that requires some talent. There are almost no quotas or requirements once",
       {{0, 0x09}}},
      {"about 12",
       &AboutScreen,
       2,
       12,
       "you join VeQ. You'll notice that work from some of our artists may not appear",
       {{0, 0x09}}},
      {"about 13",
       &AboutScreen,
       2,
       13,
       "in some monthly packs. This is because we do not force anyone to hurry, or",
       {{0, 0x09}}},
      {"about 14",
       &AboutScreen,
       2,
       14,
       "rush their work, so there aren't any mistakes or things left out. Quality is",
       {{0, 0x09}}},
      {"about 15",
       &AboutScreen,
       2,
       15,
       "what counts, and that's what the group is for. Sure the name may be weird but",
       {{0, 0x09}}},
      {"about 16",
       &AboutScreen,
       2,
       16,
       "hey, we live in a weird world... We're always looking for more experienced",
       {{0, 0x09}}},
      {"about 17",
       &AboutScreen,
       2,
       17,
       "and talented members to expand the VeQ team, so if you think you have what",
       {{0, 0x09}}},
      {"about 18",
       &AboutScreen,
       2,
       18,
       "we're looking for go ahead and apply. Good luck. :)",
       {{0, 0x09}}},
      {"senior staff",
       &AboutScreen,
       47,
       20,
       "VeQ Senior Staff",
       {{1, 0x0E}, {1, 0x06}, {1, 0x04}, {0, 0x04}}},
  };

  // The eight raised buttons of the position menu and their labels.
  struct Label {
    // The screen column of the label's first letter, not its offset inside the button.
    int Col;
    const char* Text;
  };
  const Label labels[8] = {{13, "ANSi Artist"}, {13, "VGA Artist"}, {16, "Coder"},
                           {15, "Courier"},     {13, "Literature"}, {14, "Musician"},
                           {13, "Dist. Site"},  {16, "QUiT"}};
  for (int k = 1; k <= 8; ++k) {
    // Each button is three rows high with no gap between them: the first has its middle on row 2,
    // the eighth on row 23, so together they fill rows 1 to 24.
    int r = 3 * k - 1;
    const Label& label = labels[k - 1];
    // The inside of a button is columns 12 to 24. "Coder" at column 16 gets 4 blanks before it
    // and, on the next line, 4 behind it to make 13.
    std::string middle = std::string(label.Col - 12, ' ') + label.Text;
    // A label must end by column 24: the count is unsigned, and a longer one would wrap round to a
    // huge number of blanks.
    middle += std::string(13 - middle.size(), ' ');
    cases.push_back(
        {"button top", &PositionMenuScreen, 11, r - 1, Repeat(15, kLower), {{0, 0x0F}}});
    // Shade, 13 inner cells and shade again: columns 11 to 25, the same 15 cells as the edges
    // above and below.
    cases.push_back({"button middle",
                     &PositionMenuScreen,
                     11,
                     r,
                     kShade + middle + kShade,
                     {{1, 0x7F}, {13, 0x71}, {1, 0x78}}});
    cases.push_back({"button label", &PositionMenuScreen, label.Col, r, label.Text, {{0, 0x71}}});
    cases.push_back(
        {"button bottom", &PositionMenuScreen, 11, r + 1, Repeat(15, kUpper), {{0, 0x08}}});
    cases.push_back({"left dot", &PositionMenuScreen, 8, r, kDot, {{0, 0x0F}}});
    cases.push_back({"right dot", &PositionMenuScreen, 28, r, kDot, {{0, 0x0F}}});
  }
  // The bars run the full height of the screen, three cells wide: columns 1 to 3 and 33 to 35, on
  // either side of the buttons.
  for (int row = 1; row <= 25; ++row) {
    cases.push_back({"left bar", &PositionMenuScreen, 1, row, "\xDE\xDB\xDD", {}});
    cases.push_back({"right bar", &PositionMenuScreen, 33, row, "\xDE\xDB\xDD", {}});
  }

  // The two rows of small boxes around the About page.
  for (int row : {2, 24}) {
    // 26 boxes of three cells fill columns 2 to 79 and leave columns 1 and 80 free, which
    // AboutBoxesAndName checks along with the colours.
    cases.push_back({"boxes top", &AboutScreen, 2, row, Repeat(26, "\xDA\xC4\xBF"), {}});
    cases.push_back({"boxes bottom", &AboutScreen, 2, row + 1, Repeat(26, "\xC0\xC4\xD9"), {}});
  }
  return cases;
}

// A blank's foreground cannot be seen, so blanks are held to the background only.
TEST(ScreenImages, FixedTextsStandAtTheirPlacesInTheirColours) {
  for (const TextCase& c : Cases()) {
    // Many cases share a name, such as the eight "button top", so a failure also needs the place
    // to tell them apart.
    SCOPED_TRACE(std::string(c.What) + " at column " + std::to_string(c.Col) + ", row " +
                 std::to_string(c.Row));
    int length = static_cast<int>(c.Text.size());
    // Text would run on into the next row without a word, so a case that does not fit its row
    // stops the test here.
    ASSERT_LE(c.Col + length - 1, 80);
    EXPECT_EQ(Text(*c.Image, c.Col, c.Row, length), c.Text);
    if (c.Colours.empty()) continue;
    std::vector<uint8_t> attrs = Expand(c.Colours, c.Text.size());
    // Catches runs that do not add up to the text's length, and keeps attrs[i] below within its
    // bounds.
    ASSERT_EQ(attrs.size(), c.Text.size());
    for (int i = 0; i < length; ++i) {
      uint8_t actual = Attr(*c.Image, c.Col + i, c.Row);
      // Shifting by four drops the foreground: a blank expected as 0x04 may be stored as 0x0F,
      // since both have a black background.
      if (c.Text[i] == ' ')
        EXPECT_EQ(actual >> 4, attrs[i] >> 4) << "background of the blank at column " << c.Col + i;
      else
        EXPECT_EQ(actual, attrs[i]) << "attribute at column " << c.Col + i;
    }
  }
}

// The blank behind each "Applicants:" keeps the colon's light grey, foreground included: the
// text check above holds blanks to their background only.
TEST(ScreenImages, TheBlankAfterEachApplicantsColonIsLightGrey) {
  // Colon is the colon's column. On row 8 it is 26: the 25 characters of "and Literature
  // Applicants" stand before it.
  const struct { int Row, Colon; } headings[] = {{8, 26}, {11, 17}, {13, 19}};
  for (const auto& h : headings) {
    SCOPED_TRACE("row " + std::to_string(h.Row));
    // "Applicants" has ten letters, so the text starts ten columns before the colon; the twelve
    // characters take in the colon and its blank.
    EXPECT_EQ(Text(ThanksScreen, h.Colon - 10, h.Row, 12), "Applicants: ");
    EXPECT_EQ(Attr(ThanksScreen, h.Colon, h.Row), 0x07);
    EXPECT_EQ(Attr(ThanksScreen, h.Colon + 1, h.Row), 0x07);
    // The first letter of the sentence, where the white begins: this pins the grey to exactly two
    // cells.
    EXPECT_EQ(Attr(ThanksScreen, h.Colon + 2, h.Row), 0x0F);
  }
}

// The failure messages below give an image by its index in this list, from 0. The loops over it
// count to 7 themselves, so a change in its length must reach them too.
const ScreenImage* const kAll[7] = {&TitleScreen, &MainMenuScreen, &PositionMenuScreen,
                                    &FormScreen,  &ThanksScreen,   &BoardScreen,
                                    &AboutScreen};

TEST(ScreenImages, NoAttributeSetsTheBlinkBit) {
  // Bit 7 is the top bit of the background, which a text mode may show as blinking instead of a
  // bright background. The test stops at the first cell that has it.
  for (int k = 0; k < 7; ++k)
    for (int row = 1; row <= 25; ++row)
      for (int col = 1; col <= 80; ++col)
        ASSERT_EQ(Attr(*kAll[k], col, row) & 0x80, 0)
            << "image " << k << " column " << col << " row " << row;
}

// Codes 208..216 are the glyph pointer's: once it has been drawn they show pieces of the arrow
// wherever they stand, so the art never uses them.
TEST(ScreenImages, NoImageUsesThePointersCharacterCodes) {
  for (int k = 0; k < 7; ++k)
    for (int row = 1; row <= 25; ++row)
      for (int col = 1; col <= 80; ++col) {
        // Kept unsigned: in a signed char, 208 would be -48 and the range test would never match.
        // The frames' corners 217 and 218 lie just above the range and are allowed.
        uint8_t ch = Char(*kAll[k], col, row);
        EXPECT_FALSE(ch >= 208 && ch <= 216)
            << "image " << k << " column " << col << " row " << row << " code " << int{ch};
      }
}

TEST(ScreenImages, EveryImageIsItsOwn) {
  // Compares each of the 21 pairs once, over all 4000 bytes, so the same art stored under two
  // names is found.
  for (int a = 0; a < 7; ++a)
    for (int b = a + 1; b < 7; ++b)
      EXPECT_NE(std::memcmp(kAll[a]->Cells, kAll[b]->Cells, 4000), 0) << a << " and " << b;
}

// Tells whether a cell looks empty: a character without ink on a black background. A space on the
// light grey panel (0x71) is not blank here, because its background shows.
bool Blank(const ScreenImage& image, int col, int row) {
  uint8_t ch = Char(image, col, row);
  return (ch == ' ' || ch == 0 || ch == 255) && (Attr(image, col, row) >> 4) == 0;
}

// Non-blank cells of a row between two columns, inclusive.
int Inked(const ScreenImage& image, int row, int from, int to) {
  int count = 0;
  for (int col = from; col <= to; ++col) count += !Blank(image, col, row);
  return count;
}

TEST(ScreenImages, TitleLogoAndNameLine) {
  const ScreenImage& image = TitleScreen;
  // The three colours need only turn up somewhere in the logo. The art itself is not pinned cell
  // by cell, only the box it must stay within.
  bool seen78 = false, seen7f = false, seen01 = false;
  for (int row = 1; row <= 20; ++row) {
    for (int col = 1; col <= 80; ++col) {
      bool in_logo = row >= 2 && row <= 18 && col >= 12 && col <= 70;
      if (!in_logo) {
        EXPECT_TRUE(Blank(image, col, row)) << "outside the logo: column " << col << " row " << row;
        continue;
      }
      seen78 |= Attr(image, col, row) == 0x78;
      seen7f |= Attr(image, col, row) == 0x7F;
      seen01 |= Attr(image, col, row) == 0x01;
    }
  }
  EXPECT_TRUE(seen78 && seen7f && seen01) << "the logo's dark grey, white and blue outline";
  // The name: letters never side by side, separated by middle dots.
  int dots = 0;
  // The brackets at columns 4 to 6 and from 72 on are checked as fixed texts. At column 71 the
  // neighbour looked at is the right bracket, which is no letter.
  for (int col = 7; col <= 71; ++col) {
    uint8_t ch = Char(image, col, 21);
    dots += ch == 250;
    if (isalpha(ch)) {
      EXPECT_FALSE(isalpha(Char(image, col + 1, 21))) << "column " << col;
    }
  }
  EXPECT_GE(dots, 5);
  for (int row : {22, 24, 25}) EXPECT_EQ(Inked(image, row, 1, 80), 0) << "row " << row;
  // Columns 31 to 47 hold the year, checked with the fixed texts; the rest of the row must be
  // empty.
  EXPECT_EQ(Inked(image, 23, 1, 30) + Inked(image, 23, 48, 80), 0);
}

TEST(ScreenImages, MainMenuPanelAndGreenArt) {
  const ScreenImage& image = MainMenuScreen;
  for (int col = 17; col <= 63; ++col) {
    for (int row : {9, 17}) {
      uint8_t ch = Char(image, col, row);
      EXPECT_TRUE(ch == 220 || ch == 223) << "half block edge at column " << col << " row " << row;
    }
    // Only the background is checked, as the labels and the title bar on the panel have
    // foregrounds of their own.
    for (int row = 10; row <= 16; ++row)
      EXPECT_EQ(Attr(image, col, row) >> 4, 7) << "panel at column " << col << " row " << row;
  }
  // Around the panel: green art only, apart from the artist's credit.
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      bool panel = row >= 9 && row <= 17 && col >= 17 && col <= 63;
      bool credit = row >= 23 && row <= 24 && col >= 48 && col <= 67;
      // The credit may have colours of its own, so it is left out here; the check after the loops
      // makes sure that it is there at all.
      if (panel || credit || Blank(image, col, row)) continue;
      uint8_t attr = Attr(image, col, row);
      EXPECT_TRUE(attr == 0x0A || attr == 0x2A || attr == 0x02)
          << "column " << col << " row " << row << " attribute " << int(attr);
    }
  }
  EXPECT_GT(Inked(image, 23, 48, 67) + Inked(image, 24, 48, 67), 0) << "the artist's credit";
}

TEST(ScreenImages, PositionMenuSignatureAndTag) {
  // The counts equal the widths, 77 to 79 and 75 to 80, so every one of these cells must be inked.
  EXPECT_EQ(Inked(PositionMenuScreen, 24, 77, 79), 3);
  EXPECT_EQ(Inked(PositionMenuScreen, 25, 75, 80), 6);
}

TEST(ScreenImages, FormFrameAndClearQuestionArea) {
  const ScreenImage& image = FormScreen;
  for (int row = 3; row <= 4; ++row)
    for (int col = 25; col <= 76; ++col)
      EXPECT_EQ(Attr(image, col, row), 0x71) << "notice interior column " << col << " row " << row;
  for (int col = 1; col <= 80; ++col) {
    for (int row = 10; row <= 12; ++row) {
      // On the middle row only the two side cells belong to the frame. Between them lie the place
      // for the title, columns 2 to 17, and the credit line, which have colours of their own.
      if (row == 11 && col > 1 && col < 80) continue;
      uint8_t attr = Attr(image, col, row);
      EXPECT_TRUE(attr == 0x03 || attr == 0x0B) << "frame column " << col << " row " << row;
    }
  }
  // Below the frame the forms write their prompts, fields and messages: rows 13-25 blank,
  // white on black.
  for (int row = 13; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) {
      // Stricter than Blank, which would also accept the codes 0 and 255 and any foreground on
      // black.
      EXPECT_EQ(Char(image, col, row), ' ') << "column " << col << " row " << row;
      EXPECT_EQ(Attr(image, col, row), 0x0F) << "column " << col << " row " << row;
    }
  // The logo in red shades.
  for (int row = 2; row <= 9; ++row) {
    for (int col = 1; col <= 17; ++col) {
      if (Blank(image, col, row)) continue;
      uint8_t attr = Attr(image, col, row);
      EXPECT_TRUE(attr == 0x04 || attr == 0x0C || attr == 0x4C)
          << "logo column " << col << " row " << row << " attribute " << int(attr);
    }
  }
  EXPECT_GT(Inked(image, 11, 67, 77), 0) << "the credit line";
}

TEST(ScreenImages, BoardLinesInTheirColours) {
  const ScreenImage& image = BoardScreen;
  struct Line {
    int Row, From, To;
    std::vector<uint8_t> Colours;
  };
  // Row, first and last column, and the colours allowed between them. Their order along the line
  // is not checked.
  const Line lines[] = {{10, 21, 59, {0x0F, 0x07, 0x08, 0x05, 0x0D}},
                        {21, 22, 56, {0x02, 0x0A, 0x07, 0x08}}};
  for (const Line& line : lines) {
    SCOPED_TRACE("row " + std::to_string(line.Row));
    // Both ends must be inked, so a line that is shorter or has moved inwards fails even though
    // blanks are skipped below.
    EXPECT_FALSE(Blank(image, line.From, line.Row));
    EXPECT_FALSE(Blank(image, line.To, line.Row));
    for (int col = line.From; col <= line.To; ++col) {
      if (Char(image, col, line.Row) == ' ') continue;
      uint8_t attr = Attr(image, col, line.Row);
      bool listed = false;
      for (uint8_t colour : line.Colours) listed |= attr == colour;
      EXPECT_TRUE(listed) << "column " << col << " attribute " << int(attr);
    }
  }
}

TEST(ScreenImages, AboutBoxesAndName) {
  const ScreenImage& image = AboutScreen;
  for (int row : {2, 3, 24, 25}) {
    EXPECT_TRUE(Blank(image, 1, row));
    EXPECT_TRUE(Blank(image, 80, row));
    for (int col = 2; col <= 79; ++col) {
      uint8_t attr = Attr(image, col, row);
      EXPECT_TRUE(attr == 0x08 || attr == 0x07 || attr == 0x0F)
          << "box column " << col << " row " << row;
    }
  }
  // Columns 24 to 56 are what lies between the two square marks at 23 and 57.
  EXPECT_GT(Inked(image, 7, 24, 56), 0) << "the group's full name";
}

class ShowScreenTest : public ::testing::Test {
 protected:
  // The pc functions all work on one shared machine, so each test resets it with its own host
  // before it touches the memory.
  void SetUp() override { pc::ResetMachine(host_, {}); }
  headless::VirtualHost host_;
};

TEST_F(ShowScreenTest, CopiesTheWholeImageOverWhatWasThere) {
  // Something on every cell first, and a marker just past the visible screen.
  for (int i = 0; i < 2000; ++i) pc::PokeW(pc::kColourTextSegment, i * 2, 0x1E41);
  // The screen is 80 * 25 * 2 = 4000 bytes, offsets 0 to 3999, so this word is the first that a
  // copy running too long would hit.
  pc::PokeW(pc::kColourTextSegment, 4000, 0x5A5A);
  for (const ScreenImage* image : kAll) {
    // Each image goes over the one before it, so a cell that the copy left out would still show
    // the previous screen wherever the two differ.
    ShowScreen(*image);
    ASSERT_EQ(std::memcmp(pc::TextMemory(), image->Cells, 4000), 0);
  }
  EXPECT_EQ(pc::PeekW(pc::kColourTextSegment, 4000), 0x5A5A);
}

TEST_F(ShowScreenTest, AlwaysWritesTheColourTextMemory) {
  // Even when the screen writer works on the monochrome memory.
  VideoState.AdapterSegment = VideoState.ScreenSegment = pc::kMonoTextSegment;
  // An 'X' in attribute 07h on the first monochrome cell, to show whether the copy went there
  // instead.
  pc::PokeW(pc::kMonoTextSegment, 0, 0x0758);
  ShowScreen(FormScreen);
  EXPECT_EQ(std::memcmp(pc::TextMemory(), FormScreen.Cells, 4000), 0);
  EXPECT_EQ(pc::PeekW(pc::kMonoTextSegment, 0), 0x0758);
}

}  // namespace
