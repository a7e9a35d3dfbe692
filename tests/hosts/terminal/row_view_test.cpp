#include "hosts/terminal/row_view.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace terminal {
namespace {

// A screen of art (no letters) with a few rows of text.
struct Screen {
  uint8_t Text[4000];
  Screen() {
    for (int i = 0; i < 2000; ++i) {
      Text[i * 2] = 0xB1;
      Text[i * 2 + 1] = 0x07;
    }
  }
  Screen& Write(int row, const std::string& text, uint8_t attr = 0x07) {
    for (size_t i = 0; i < text.size(); ++i) {
      Text[(row * 80 + static_cast<int>(i)) * 2] = static_cast<uint8_t>(text[i]);
      Text[(row * 80 + static_cast<int>(i)) * 2 + 1] = attr;
    }
    return *this;
  }
};

struct PageCase {
  const char* Name;
  int Rows;
  std::vector<std::pair<int, std::string>> Lines;  // row (from 0), text
  int Top;
};

class PageTop : public testing::TestWithParam<PageCase> {};

TEST_P(PageTop, HidesTheFewestLettersAndDigitsTopmostOnATie) {
  const PageCase& c = GetParam();
  Screen s;
  for (const auto& [row, text] : c.Lines) s.Write(row, text);
  RowView view;
  view.Follow(s.Text, -1, false);
  EXPECT_EQ(view.Top(c.Rows), c.Top);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, PageTop,
    testing::Values(
        PageCase{"art_only", 20, {}, 0},
        PageCase{"text_at_the_bottom", 24, {{24, "Press [Enter]..."}}, 1},
        PageCase{"text_at_both_ends_fewer_below", 23, {{0, "Title of it"}, {24, "v1"}}, 0},
        PageCase{"text_at_both_ends_fewer_above", 23, {{0, "x"}, {23, "two"}, {24, "rows"}}, 2},
        PageCase{"symbols_count_less_than_letters", 24, {{0, "--==**"}, {24, "ab"}}, 1},
        PageCase{"a_tie_in_the_middle", 20, {{3, "abc"}, {21, "xyz"}}, 2},
        PageCase{"twenty_five_rows_show_all", 25, {{24, "end"}}, 0}),
    [](const testing::TestParamInfo<PageCase>& info) { return std::string(info.param.Name); });

TEST(RowView, WrittenRowsComeIntoViewAndTheViewGoesBack) {
  Screen page;
  page.Write(2, "Some words at the top");
  RowView view;
  view.Follow(page.Text, -1, false);
  ASSERT_EQ(view.Top(20), 0);
  Screen message = page;
  message.Write(24, "Invalid number - press any key", 0x4F);  // a message on row 25
  view.Follow(message.Text, 10, false);
  EXPECT_EQ(view.Top(20), 5) << "the fewest rows of scrolling";
  EXPECT_EQ(view.Top(23), 2);
  view.Follow(page.Text, 10, false);  // the message is gone: back to the page's rows
  EXPECT_EQ(view.Top(20), 0);
}

TEST(RowView, ThePointerCellAloneIsNotWriting) {
  Screen page;
  page.Write(24, "menu by someone");
  RowView view;
  view.Follow(page.Text, -1, false);
  ASSERT_EQ(view.Top(23), 2);
  Screen pointer = page;
  pointer.Text[1] = 0x70;  // the cell at the top left inverted: the pointer stands there
  view.Follow(pointer.Text, -1, false);
  EXPECT_EQ(view.Top(23), 2);
  Screen highlight = page;  // two cells recoloured: a highlight, which counts
  highlight.Text[1] = highlight.Text[3] = 0x1E;
  view.Follow(highlight.Text, -1, false);
  EXPECT_EQ(view.Top(23), 0);
}

TEST(RowView, TheCursorRowIsKeptInView) {
  Screen page;
  page.Write(0, "Heading");
  RowView view;
  view.Follow(page.Text, -1, false);
  view.Follow(page.Text, 22, false);  // a field on row 23
  EXPECT_EQ(view.Top(20), 3);
  view.Follow(page.Text, 4, false);
  EXPECT_EQ(view.Top(20), 0);
  view.Follow(page.Text, -1, false);  // hidden: it does not count
  EXPECT_EQ(view.Top(20), 0);
}

TEST(RowView, TheMostRecentRowsWinWhenNotAllFit) {
  Screen page;
  RowView view;
  view.Follow(page.Text, -1, false);
  Screen s = page;
  s.Write(1, "an early question");
  view.Follow(s.Text, -1, false);
  s.Write(23, "a later one");
  view.Follow(s.Text, 23, false);
  // Rows 2 and 24 cannot both be in 20 rows: the later row and the cursor are.
  EXPECT_EQ(view.Top(20), 4);
  s.Write(1, "the early one again");  // written once more: now the most recent
  view.Follow(s.Text, 23, false);
  EXPECT_EQ(view.Top(20), 0);
}

TEST(RowView, APageThatComesBackFromBlackIsNew) {
  Screen first;
  first.Write(0, "first page heading");
  RowView view;
  view.Follow(first.Text, -1, false);
  Screen second;
  second.Write(24, "Press [Enter]...");
  view.Follow(second.Text, -1, true);  // copied behind the faded display
  view.Follow(second.Text, -1, false);
  // The new page's own rows: nothing is "written" on it, so only the page decides.
  EXPECT_EQ(view.Top(24), 1);
  // Without the fade the same text is a change of the first page: both changed rows cannot be
  // shown, and the upper one stays in view with the first page's offset.
  RowView unfaded;
  unfaded.Follow(first.Text, -1, false);
  unfaded.Follow(second.Text, -1, false);
  EXPECT_EQ(unfaded.Top(24), 0);
}

}  // namespace
}  // namespace terminal
