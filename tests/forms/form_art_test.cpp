// The form's picture leaves every cell the forms write blank: each of the seven applications is
// typed through the headless program, and every cell that a prompt, a field or its padding
// changes on any of the three pages must be a blank on black in the form's image.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/program_start.h"
#include "hosts/headless/headless.h"
#include "screen/screen_images.h"
#include "tests/forms/application_cases.h"
#include "tests/forms/application_driver.h"

namespace {

using namespace forms_test;
using Cell = std::pair<int, int>;  // column, row

uint8_t ImageChar(int col, int row) {
  return FormScreen.Cells[((row - 1) * 80 + col - 1) * 2];
}
uint8_t ImageAttr(int col, int row) {
  return FormScreen.Cells[((row - 1) * 80 + col - 1) * 2 + 1];
}

// Every cell where the screen no longer shows the form's image.
void NoteWritten(const headless::Session& s, std::set<Cell>& written) {
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col)
      if (s.CharAt(col, row) != ImageChar(col, row) || s.AttrAt(col, row) != ImageAttr(col, row))
        written.insert({col, row});
}

class FormArtTest : public ::testing::TestWithParam<ApplicationCase> {};

TEST_P(FormArtTest, NoArtStandsWhereAPromptOrAFieldIsWritten) {
  const ApplicationCase& c = GetParam();
  const FormLayout& form = LayoutOf(c.Position);
  headless::Session s(VeqMain, {.Date = c.Date});
  ASSERT_NO_FATAL_FAILURE(OpenForm(s, c.Position));
  std::set<Cell> written;
  for (size_t i = 0; i < form.Fields.size(); ++i) {
    ASSERT_TRUE(WaitForField(s, c.Position, i));
    NoteWritten(s, written);
    ASSERT_NO_FATAL_FAILURE(AnswerFields(s, c.Position, i, {c.Answers[i]}));
  }
  EXPECT_EQ(FinishRun(s), 0);

  // What was noted is what the forms write: every field's cells and every prompt's letters.
  for (const FieldLayout& f : form.Fields) {
    for (int col = f.Col; col < f.Col + f.Width; ++col)
      EXPECT_TRUE(written.count({col, f.Row})) << "field cell " << col << ", " << f.Row;
    for (size_t k = 0; k < f.Prompt.size(); ++k) {
      if (f.Prompt[k] == ' ') continue;
      EXPECT_TRUE(written.count({f.PromptCol + static_cast<int>(k), f.PromptRow}))
          << "prompt cell " << f.PromptCol + k << ", " << f.PromptRow;
    }
  }
  std::ostringstream art;
  for (const auto& [col, row] : written) {
    const uint8_t ch = ImageChar(col, row);
    const bool blank = (ch == ' ' || ch == 0 || ch == 255) && (ImageAttr(col, row) >> 4) == 0;
    if (!blank) art << " (" << col << ", " << row << ")";
  }
  EXPECT_EQ(art.str(), "") << "art under the cells the " << form.Title << " form writes";
}

INSTANTIATE_TEST_SUITE_P(EveryPosition, FormArtTest, ::testing::ValuesIn(ApplicationCases()),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
