/*
 * Plays an applicant at a headless session and checks the screens met on the way. A table gives
 * each position its fields, in the order they are asked, with the place, width and opening
 * contents of each. MakeApplication walks the menus with OpenForm and then has AnswerFields wait
 * for, check and answer one field after another; FinishRun takes the session from the thank-you
 * page to its exit. The tables and the checks count columns and rows from 1. Stand-alone helpers
 * read files and folders, and one lowers the process's file size limit.
 */
#include "tests/forms/application_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "screen/screen_images.h"

namespace forms_test {
namespace {

using T = FieldType;

constexpr uint8_t kFieldAttr = 0x1E;   // yellow on blue
constexpr uint8_t kPromptAttr = 0x0F;  // white on black
constexpr uint8_t kTitleAttr = 0x0E;   // yellow on black
constexpr uint8_t kPad = 176;

// The order here is the order of asking, and a field's place in the list is the index the other
// functions use. An empty prompt marks a further line of the question above it; its prompt
// position of 0, 0 is never looked at. Eleven fields make the first page and six the second, which
// MakeLayout repeats as numbers, so a field added or removed here must change them too.
std::vector<FieldLayout> GeneralFields() {
  return {
      {"Handle:", 4, 14, 12, 14, 25, T::Text},
      {"Real Name:", 4, 15, 15, 15, 25, T::Text},
      {"Phone Number:", 4, 16, 18, 16, 12, T::Text},
      {"Data Number:", 4, 17, 17, 17, 12, T::Text},
      {"City:", 44, 14, 50, 14, 16, T::Text},
      {"State:", 44, 15, 51, 15, 2, T::Text},
      {"Zip Code:", 44, 16, 54, 16, 5, T::Text},
      {"Years BBSing:", 44, 17, 58, 17, 2, T::Number},
      {"Best time to call you:", 4, 19, 27, 19, 52, T::Text},
      {"Current Affils:", 4, 21, 20, 21, 59, T::Text},
      {"Past Affils:", 4, 22, 17, 22, 62, T::Text},
      // page 2
      {"3 People you know:", 4, 14, 23, 14, 20, T::Text},
      {"", 0, 0, 23, 15, 20, T::Text},
      {"", 0, 0, 23, 16, 20, T::Text},
      {"3 Boards you're on:", 4, 18, 24, 18, 25, T::Text},
      {"", 0, 0, 24, 19, 25, T::Text},
      {"", 0, 0, 24, 20, 25, T::Text},
  };
}

constexpr std::string_view kRate = "Rate your ability on a scale of 1 - 10:";

std::vector<FieldLayout> PositionFields(int position) {
  switch (position) {
    case 1:
      return {
          {"Years Drawing:", 4, 14, 19, 14, 2, T::Number},
          {"Programs Used:", 23, 14, 38, 14, 41, T::Text},
          {"Specialties (Fonts, Skulls, etc..) -", 4, 16, 4, 17, 75, T::Text},
          {"Can you do animation ansis?", 4, 19, 32, 19, 1, T::YesNo, "N"},
          {"Can you do 1OO+ line ansis?", 4, 20, 32, 20, 1, T::YesNo, "N"},
          {kRate, 4, 22, 44, 22, 2, T::Number, "1"},
      };
    case 2:
      return {
          {"Years Drawing:", 4, 14, 19, 14, 2, T::Number},
          {"Programs Used:", 23, 14, 38, 14, 41, T::Text},
          {"Specialties (Fonts, Skulls, etc..) -", 4, 16, 4, 17, 75, T::Text},
          {"Can you do SVGA art?", 4, 19, 25, 19, 1, T::YesNo, "N"},
          {kRate, 4, 21, 44, 21, 2, T::Number, "1"},
      };
    case 3:
      return {
          {"Years Coding:", 4, 14, 18, 14, 2, T::Number, "1"},
          {"Can you code VGA/SVGA loaders?", 22, 14, 53, 14, 1, T::YesNo, "N"},
          {"Languages:", 4, 16, 15, 16, 64, T::Text},
          {kRate, 4, 18, 44, 18, 2, T::Number, "1"},
      };
    // The first of the three lines also carries a second prompt, at columns 19 to 27 of row 15,
    // left of the second line's field. It is expected as soon as the first line opens.
    case 4:
      return {
          {"List modem types/speeds:", 4, 14, 29, 14, 35, T::Text, "", "(3 Lines)", 19, 15},
          {"", 0, 0, 29, 15, 35, T::Text},
          {"", 0, 0, 29, 16, 35, T::Text},
          {"Have you ever couriered for a group before?", 4, 18, 48, 18, 1, T::YesNo, "N"},
          {"Can you call out everyday?", 4, 19, 31, 19, 1, T::YesNo, "N"},
          {"Can you call anywhere in the U.S.?", 4, 20, 39, 20, 1, T::YesNo, "N"},
          {"Can you call overseas?", 4, 21, 27, 21, 1, T::YesNo, "N"},
          {"Do you phreak your calls?", 4, 22, 30, 22, 1, T::YesNo, "N"},
      };
    case 5:
      return {
          {"Years Writing:", 4, 14, 19, 14, 2, T::Number},
          {"Specialties -", 4, 16, 4, 17, 75, T::Text},
          {kRate, 4, 19, 44, 19, 2, T::Number, "1"},
      };
    case 6:
      return {
          {"Years making music:", 4, 14, 24, 14, 2, T::Number},
          {"Programs Used:", 4, 16, 19, 16, 60, T::Text},
          {"Specialties (techno, slow, etc..) -", 4, 18, 4, 19, 75, T::Text},
          {kRate, 4, 21, 44, 21, 2, T::Number, "1"},
      };
    // LayoutOf passes 1 to 7, so this is position 7.
    default:
      return {
          {"BBS Name:", 4, 14, 14, 14, 25, T::Text},
          {"Nodes:", 42, 14, 49, 14, 2, T::Number, "1"},
          {"BBS Numbers:", 4, 15, 17, 15, 12, T::Text},
          {"", 0, 0, 17, 16, 12, T::Text},
          {"", 0, 0, 17, 17, 12, T::Text},
          {"# of users:", 32, 15, 44, 15, 3, T::Number, "1"},
          {"# of LD users:", 50, 15, 65, 15, 3, T::Number, "1"},
          {"Board Affils:", 32, 16, 46, 16, 33, T::Text},
          {"Date it went up:", 32, 17, 49, 17, 30, T::Text},
          {"Current Nets:", 4, 18, 18, 18, 61, T::Text},
      };
  }
}

// The general fields hold indexes 0 to 16, so page 2 starts at index 11 and page 3, the position's
// own questions, at 17.
FormLayout MakeLayout(std::string_view title, int title_col, int position) {
  FormLayout form{title, title_col, GeneralFields(), 11, 17};
  for (const FieldLayout& f : PositionFields(position)) form.Fields.push_back(f);
  return form;
}

// Both the characters and the colour of every cell must match, so a prompt that is readable but
// not yet in its colour doesn't count.
bool PromptShown(const headless::Session& s, std::string_view text, int col, int row) {
  if (s.TextAt(col, row, static_cast<int>(text.size())) != text) return false;
  for (int i = 0; i < static_cast<int>(text.size()); ++i)
    if (s.AttrAt(col + i, row) != kPromptAttr) return false;
  return true;
}

// True once the prompt stands, the cursor is somewhere inside the field and its first cell has the
// field's colours. This is only the condition to wait for; ExpectOpenedField then checks the exact
// cursor column and every cell.
bool FieldOpen(const headless::Session& s, const FieldLayout& f) {
  if (!f.Prompt.empty() && !PromptShown(s, f.Prompt, f.PromptCol, f.PromptRow)) return false;
  headless::CursorInfo cursor = s.Cursor();
  return cursor.Row == f.Row && cursor.Column >= f.Col && cursor.Column < f.Col + f.Width &&
         s.AttrAt(f.Col, f.Row) == kFieldAttr;
}

// The bare form with the title: everything but the title's band, the question and the field
// shows the form's image.
void ExpectBareForm(const headless::Session& s, const FormLayout& form, const FieldLayout& f) {
  // Only this field's own cells are excused, so the check holds only while no other question or
  // answer is on the page. WaitForField therefore calls it just for the first field of each page.
  std::vector<CellRange> skip = {{2, 11, 16}, {f.Col, f.Row, f.Width}};
  if (!f.Prompt.empty())
    skip.push_back({f.PromptCol, f.PromptRow, static_cast<int>(f.Prompt.size())});
  if (!f.SecondPrompt.empty())
    skip.push_back({f.SecondCol, f.SecondRow, static_cast<int>(f.SecondPrompt.size())});
  EXPECT_TRUE(ShowsImageExcept(s, FormScreen.Cells, skip)) << s.ScreenDump();
  // The title band: the name in yellow at its column, the image's cells around it.
  const int title_end = form.TitleCol + static_cast<int>(form.Title.size());
  for (int col = 2; col <= 17; ++col) {
    // The image has two bytes a cell, character then attribute. Row 11 starts after ten rows of
    // 80, so column 4 is at (800 + 3) * 2 = 1606, with its attribute at 1607.
    int at = (10 * 80 + col - 1) * 2;
    if (col >= form.TitleCol && col < title_end) {
      EXPECT_EQ(s.CharAt(col, 11), static_cast<uint8_t>(form.Title[col - form.TitleCol]));
      EXPECT_EQ(s.AttrAt(col, 11), kTitleAttr) << "title column " << col;
    } else {
      EXPECT_EQ(s.CharAt(col, 11), FormScreen.Cells[at]) << "title band column " << col;
      EXPECT_EQ(s.AttrAt(col, 11), FormScreen.Cells[at + 1]) << "title band column " << col;
    }
  }
}

// The field's cells: what it opens with, then the pad character, all in the field colours, and
// nothing of the field's colours on either side.
void ExpectOpenedField(const headless::Session& s, const FieldLayout& f) {
  for (int i = 0; i < f.Width; ++i) {
    uint8_t shown = i < static_cast<int>(f.Opens.size()) ? f.Opens[i] : kPad;
    EXPECT_EQ(s.CharAt(f.Col + i, f.Row), shown) << "field cell " << f.Col + i << ", " << f.Row;
    EXPECT_EQ(s.AttrAt(f.Col + i, f.Row), kFieldAttr) << "cell " << f.Col + i << ", " << f.Row;
  }
  if (f.Col > 1) {
    EXPECT_NE(s.AttrAt(f.Col - 1, f.Row), kFieldAttr);
  }
  if (f.Col + f.Width <= 80) {
    EXPECT_NE(s.AttrAt(f.Col + f.Width, f.Row), kFieldAttr);
  }
  headless::CursorInfo cursor = s.Cursor();
  // The cursor stands after the opening text but never beyond the last cell. A rating two wide
  // that opens with "1" has it on the second cell; a yes/no field one wide that opens with "N" has
  // it on the N itself.
  int at = std::min(static_cast<int>(f.Opens.size()), f.Width - 1);
  EXPECT_EQ(cursor.Column, f.Col + at);
  if (!f.SecondPrompt.empty()) {
    EXPECT_TRUE(PromptShown(s, f.SecondPrompt, f.SecondCol, f.SecondRow));
  }
}

bool ShowsImage(const headless::Session& s, const ScreenImage& image) {
  return ShowsImageExcept(s, image.Cells, {});
}

bool AtStartPalette(const headless::Session& s, const std::array<uint8_t, 768>& palette) {
  return s.Dac() == palette;
}

}  // namespace

// The position must be 1 to 7. The layouts are built at the first call and last until the program
// ends, so callers may keep the reference.
const FormLayout& LayoutOf(int position) {
  static const FormLayout forms[7] = {
      MakeLayout("ANSi Artist", 4, 1), MakeLayout("VGA Artist", 5, 2), MakeLayout("Coder", 7, 3),
      MakeLayout("Courier", 6, 4),     MakeLayout("Literature", 5, 5), MakeLayout("Musician", 6, 6),
      MakeLayout("Dist. Site", 5, 7),
  };
  return forms[position - 1];
}

void OpenForm(headless::Session& s, int position) {
  ASSERT_TRUE(s.WaitForText("VeQ Application Generator 1.21", 1, 1));
  // Taken as soon as the title's text can be read. The title page and the main menu count as
  // reached only when the palette equals this one, whatever their cells already show.
  const std::array<uint8_t, 768> palette = s.Dac();
  ASSERT_TRUE(s.RunUntil([&] { return ShowsImage(s, TitleScreen) && AtStartPalette(s, palette); },
                         10000, "the title page"));
  s.Advance(100);
  s.Key("Enter");
  ASSERT_TRUE(s.RunUntil([&] { return s.AttrAt(28, 13) == 0x1E && AtStartPalette(s, palette); },
                         10000, "the main menu"));
  s.Keys({"Down", "Enter"});
  // The position menu, ANSi Artist selected.
  ASSERT_TRUE(
      s.RunUntil([&] { return s.TextAt(13, 2, 11) == "ANSi Artist" && s.AttrAt(13, 2) == 0x7E; },
                 10000, "the position menu"));
  // The selection starts on position 1, so position 3 takes two Downs and position 1 none.
  for (int i = 1; i < position; ++i) s.Key("Down");
  s.Key("Enter");
  ASSERT_TRUE(WaitForField(s, position, 0));
}

// Returns false only when the field doesn't open in time. Wrong cells are recorded as test
// failures, but the result is still true and the caller goes on typing.
bool WaitForField(headless::Session& s, int position, size_t index) {
  const FormLayout& form = LayoutOf(position);
  const FieldLayout& f = form.Fields.at(index);
  std::ostringstream what;
  what << "field " << index << " of " << form.Title << " open at column " << f.Col << ", row "
       << f.Row;
  if (!s.RunUntil([&] { return FieldOpen(s, f); }, 20000, what.str())) return false;
  SCOPED_TRACE(what.str());
  ExpectOpenedField(s, f);
  if (index == 0 || index == form.Page2 || index == form.Page3) ExpectBareForm(s, form, f);
  return true;
}

// Answer i goes to field first + i: six answers with first at 11 fill page 2. Running past the
// last field makes the lookup throw.
void AnswerFields(headless::Session& s, int position, size_t first,
                  const std::vector<std::string>& answers) {
  const FormLayout& form = LayoutOf(position);
  for (size_t i = 0; i < answers.size(); ++i) {
    const size_t index = first + i;
    ASSERT_TRUE(WaitForField(s, position, index));
    const std::string& answer = answers[i];
    // An Enter after Y or N would reach whatever comes next. An empty answer types nothing, so it
    // does need the Enter.
    if (form.Fields[index].Type == FieldType::YesNo && !answer.empty()) {
      s.Type(answer);  // Y or N ends the field
    } else {
      s.Type(answer);
      s.Key("Enter");
    }
  }
}

void MakeApplication(headless::Session& s, int position, const std::vector<std::string>& answers) {
  ASSERT_EQ(answers.size(), LayoutOf(position).Fields.size()) << "one answer for every field";
  // A fatal assertion leaves only the function it stands in, so without this wrapper the answers
  // would be typed even though the form never opened.
  ASSERT_NO_FATAL_FAILURE(OpenForm(s, position));
  AnswerFields(s, position, 0, answers);
}

// Gives the session's exit result, or -1 when either closing page doesn't appear in full.
int FinishRun(headless::Session& s) {
  if (!s.RunUntil([&] { return ShowsImage(s, ThanksScreen); }, 20000, "the thank-you page"))
    return -1;
  s.Advance(2000);
  s.Key("Enter");
  if (!s.RunUntil([&] { return ShowsImage(s, BoardScreen); }, 20000, "the board page")) return -1;
  s.Advance(100);
  s.Key("Space");
  return s.WaitForExit(20000);
}

// The last line gets its line ending too: "a" and "b" give "a\r\nb\r\n", and no lines give an
// empty string.
std::string CrLfLines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

// Binary mode keeps the carriage returns that CrLfLines puts in. A file that can't be opened reads
// as empty, with no error.
std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> NamesIn(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  // A directory is listed in no particular order, so the names are sorted to let tests compare
  // them.
  std::sort(names.begin(), names.end());
  return names;
}

SmallDisk::SmallDisk() {
  getrlimit(RLIMIT_FSIZE, &saved_);
  // Must come before the limit is lowered: by default this signal ends the process, while ignored
  // it lets the write fail with an error.
  old_handler_ = signal(SIGXFSZ, SIG_IGN);
  rlimit low = saved_;
  // Only the soft limit drops, to 100 bytes a file, so the destructor can raise it again without
  // privileges. It applies to the whole process while the object lives.
  low.rlim_cur = 100;
  setrlimit(RLIMIT_FSIZE, &low);
}

SmallDisk::~SmallDisk() {
  // The limit goes back first, so the old signal handling never meets the low limit.
  setrlimit(RLIMIT_FSIZE, &saved_);
  signal(SIGXFSZ, old_handler_);
}

// Stops at the first differing cell of the 80 x 25 screen. The image must hold 4000 bytes; column
// 3 of row 2 is at (80 + 2) * 2 = 164.
bool ShowsImageExcept(const headless::Session& s, const uint8_t* image,
                      const std::vector<CellRange>& skip) {
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      bool skipped = false;
      for (const CellRange& r : skip)
        if (row == r.Row && col >= r.Col && col < r.Col + r.Width) skipped = true;
      if (skipped) continue;
      int at = ((row - 1) * 80 + col - 1) * 2;
      if (s.CharAt(col, row) != image[at] || s.AttrAt(col, row) != image[at + 1]) return false;
    }
  }
  return true;
}

}  // namespace forms_test
