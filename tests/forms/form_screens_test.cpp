// What the forms show on the way: the glowing prompts, the one flush of the keyboard, the
// change of page without a fade, the number ranges and the letters-only fields of the forms.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "app/program_start.h"
#include "hosts/headless/headless.h"
#include "screen/screen_images.h"
#include "tests/forms/application_driver.h"

namespace {

using namespace forms_test;

const std::vector<std::string> kPage1 = {
    "Pixel Moth", "Sam Sample", "1", "2", "Springfield", "IL", "12345", "4", "", "", ""};
const std::vector<std::string> kPage2 = {"", "", "", "", "", ""};

struct GlowStep {
  uint64_t Micros;
  uint8_t Attr;
};

// Runs until the prompt stands in white, noting each colour it shows on the way (every cell of
// it in the same colour) and when it changed.
std::vector<GlowStep> WatchGlow(headless::Session& s, std::string_view prompt, int col, int row) {
  std::vector<GlowStep> steps;
  s.RunUntil(
      [&] {
        if (s.TextAt(col, row, static_cast<int>(prompt.size())) != prompt) return false;
        const uint8_t attr = s.AttrAt(col, row);
        for (int i = 1; i < static_cast<int>(prompt.size()); ++i)
          EXPECT_EQ(s.AttrAt(col + i, row), attr) << "cell " << col + i;
        if (steps.empty() || steps.back().Attr != attr) steps.push_back({s.NowMicros(), attr});
        return attr == 0x0F;
      },
      5000, prompt);
  return steps;
}

void ExpectGlow(const std::vector<GlowStep>& steps) {
  const uint8_t colours[] = {1, 9, 3, 11, 15};
  ASSERT_EQ(steps.size(), 5u);
  for (size_t i = 0; i < steps.size(); ++i) {
    EXPECT_EQ(steps[i].Attr, colours[i]) << "step " << i;
    EXPECT_EQ(steps[i].Micros - steps[0].Micros, i * 50000) << "step " << i;
  }
}

TEST(FormScreensTest, APromptGlowsInFromBlueToWhiteInFiftyMillisecondSteps) {
  headless::Session s(VeqMain);
  ASSERT_NO_FATAL_FAILURE(OpenForm(s, 4));
  AnswerFields(s, 4, 0, {"Fast Eddie", "Ed Dee", "1", "2", "Dayton", "OH"});
  ASSERT_TRUE(WaitForField(s, 4, 6));
  s.Type("45402");
  s.Key("Enter");
  ExpectGlow(WatchGlow(s, "Years BBSing:", 44, 17));
  // The Courier's modem question: its first line glows, then its second, then the field opens.
  AnswerFields(s, 4, 7, {"2", "", "", ""});
  AnswerFields(s, 4, 11, kPage2);
  ExpectGlow(WatchGlow(s, "List modem types/speeds:", 4, 14));
  // Its second line follows at once, before the field opens.
  EXPECT_EQ(s.TextAt(19, 15, 9), "(3 Lines)");
  EXPECT_EQ(s.AttrAt(19, 15), 0x01);
  EXPECT_NE(s.AttrAt(29, 14), 0x1E);
  ExpectGlow(WatchGlow(s, "(3 Lines)", 19, 15));
  EXPECT_TRUE(WaitForField(s, 4, 17));
}

// Keys typed while the form fades in and while its first question glows are thrown away; from
// then on a key typed while a question glows goes to that question's field.
TEST(FormScreensTest, OnlyTheKeysTypedBeforeTheFirstFieldAreFlushed) {
  headless::Session s(VeqMain);
  ASSERT_TRUE(s.WaitForText("VeQ Application Generator 1.21", 1, 1));
  ASSERT_TRUE(s.RunUntil([&] { return ShowsImageExcept(s, TitleScreen.Cells, {}); }, 10000,
                         "the title page"));
  s.Advance(1000);
  s.Key("Enter");
  s.Advance(1000);
  s.Keys({"Down", "Enter"});
  ASSERT_TRUE(s.RunUntil([&] { return s.AttrAt(13, 2) == 0x7E; }, 10000, "the position menu"));
  s.Advance(1000);
  s.Key("Enter");
  // The form page is being copied in while the display is still dark.
  ASSERT_TRUE(s.RunUntil([&] { return ShowsImageExcept(s, FormScreen.Cells, {}); }, 10000,
                         "the form page"));
  s.Type("Lost");
  ASSERT_TRUE(s.RunUntil([&] { return s.TextAt(4, 14, 7) == "Handle:"; }, 10000, "Handle:"));
  EXPECT_EQ(s.AttrAt(4, 14), 0x01);  // still glowing
  s.Type("Gone");
  ASSERT_TRUE(WaitForField(s, 1, 0));  // opens empty
  s.Type("Pixel Moth");
  s.Key("Enter");
  ASSERT_TRUE(s.RunUntil([&] { return s.TextAt(4, 15, 10) == "Real Name:"; }, 5000, "Real Name:"));
  EXPECT_EQ(s.AttrAt(4, 15), 0x01);
  s.Type("Sam");
  ASSERT_TRUE(
      s.RunUntil([&] { return s.Cursor().Row == 15 && s.Cursor().Column == 18; }, 5000, "Sam"));
  EXPECT_EQ(s.TextAt(15, 15, 5), "Sam\xB0\xB0");
  EXPECT_EQ(s.TextAt(12, 14, 11), "Pixel Moth\xB0");
}

// The next page replaces the last one at once: the display keeps its colours throughout, and
// the new page shows only the bare form, the title and its first question.
TEST(FormScreensTest, ThePageChangesWithoutAFadeAndWipesTheAnswers) {
  headless::Session s(VeqMain);
  ASSERT_NO_FATAL_FAILURE(OpenForm(s, 6));
  const std::array<uint8_t, 768> palette = s.Dac();
  AnswerFields(s, 6, 0, std::vector<std::string>(kPage1.begin(), kPage1.end() - 1));
  ASSERT_TRUE(WaitForField(s, 6, 10));
  s.Type("Old Crew");
  s.Key("Enter");
  bool faded = false;
  ASSERT_TRUE(s.RunUntil(
      [&] {
        if (s.Dac() != palette) faded = true;
        return s.TextAt(4, 14, 18) == "3 People you know:";
      },
      5000, "page 2"));
  EXPECT_FALSE(faded);
  ASSERT_TRUE(WaitForField(s, 6, 11));  // checks the bare form around it
  AnswerFields(s, 6, 11, {"Ann", "Bea", "Cal", "Board One", "Board Two"});
  ASSERT_TRUE(WaitForField(s, 6, 16));
  s.Type("Board Three");
  s.Key("Enter");
  ASSERT_TRUE(s.RunUntil(
      [&] {
        if (s.Dac() != palette) faded = true;
        return s.Cursor().Row == 14 && s.Cursor().Column == 24;
      },
      5000, "page 3"));
  EXPECT_FALSE(faded);
  ASSERT_TRUE(WaitForField(s, 6, 17));
}

// The cells of row 25 that differ from the form's image, as "column:character/attribute".
std::string ArtMissingOnRow25(const headless::Session& s) {
  std::string missing;
  for (int col = 1; col <= 80; ++col) {
    const int at = (24 * 80 + col - 1) * 2;
    const uint8_t ch = s.RowText(25)[col - 1];
    if (ch != FormScreen.Cells[at] || s.AttrAt(col, 25) != FormScreen.Cells[at + 1])
      missing += " " + std::to_string(col) + ":" + std::to_string(ch) + "/" +
                 std::to_string(s.AttrAt(col, 25));
  }
  return missing;
}

// The number fields of the forms hold their ranges: a number outside brings the range message
// on row 25 until a key, and the field takes no more digits than its width. The message covers
// the art of row 25, which comes back in its colours after it.
TEST(FormScreensTest, NumberFieldsRefuseNumbersOutsideTheirRanges) {
  headless::Session s(VeqMain);
  ASSERT_NO_FATAL_FAILURE(OpenForm(s, 7));
  AnswerFields(s, 7, 0, kPage1);
  AnswerFields(s, 7, 11, kPage2);
  AnswerFields(s, 7, 17, {"Blue Room"});
  const struct {
    size_t field;
    int col, row;
    const char* typed;
    const char* message;  // nullptr: accepted
  } steps[] = {
      {18, 49, 14, "0", "Error value must be in the range 1 to 99 - press any key to resume"},
      {18, 49, 14, "100", nullptr},   // the third digit does not fit: 10
      {22, 44, 15, "1000", nullptr},  // 100
      {23, 65, 15, "0", "Error value must be in the range 1 to 999 - press any key to resume"},
      {23, 65, 15, "999", nullptr},
  };
  EXPECT_EQ(ArtMissingOnRow25(s), "") << "row 25 as the form's image has it";
  const std::string row25 = s.RowText(25);
  for (const auto& step : steps) {
    SCOPED_TRACE(step.typed);
    ASSERT_TRUE(s.RunUntil(
        [&] { return s.Cursor().Row == step.row && s.AttrAt(step.col, step.row) == 0x1E; }, 5000,
        "the field"));
    s.Type(step.typed);
    s.Key("Enter");
    if (step.message == nullptr) {
      if (step.field == 18) AnswerFields(s, 7, 19, {"555-555-0190", "", ""});
      continue;
    }
    const std::string message = step.message;
    const std::string centred = std::string((80 - message.size()) / 2, ' ') + message +
                                std::string(80 - message.size() - (80 - message.size()) / 2, ' ');
    ASSERT_TRUE(s.RunUntil([&] { return s.RowText(25) == centred; }, 5000, "the message"));
    s.Advance(1000);
    EXPECT_EQ(s.RowText(25), centred);
    s.Key("Space");
    ASSERT_TRUE(s.RunUntil([&] { return s.RowText(25) == row25; }, 5000, "row 25 restored"));
    EXPECT_EQ(ArtMissingOnRow25(s), "") << "row 25 restored in its colours";
    // The typed text stays in the field after the message: clear it for the next try.
    s.Key("Backspace");
    s.Key("Backspace");
  }
  AnswerFields(s, 7, 24, {"", "", ""});
  EXPECT_EQ(FinishRun(s), 0);
  const std::string report = ReadWholeFile(std::filesystem::path(s.Directory()) / "VEQ.APP");
  EXPECT_NE(report.find("\r\nNodes: 10\r\nUsers: 100  LD Users: 999\r\n"), std::string::npos)
      << report;
}

// The handle, the real name and the city take letters and blanks only: every other key is
// refused with the field's tone and leaves the text as it was. The state is stored in capitals.
TEST(FormScreensTest, LetterFieldsRefuseDigitsAndPunctuation) {
  headless::Session s(VeqMain);
  ASSERT_NO_FATAL_FAILURE(OpenForm(s, 5));
  const size_t tones = s.Tones().size();
  AnswerFields(s, 5, 0,
               {"R2-D2 Unit", "Sam, Sample", "(555)5550121", "", "St. Louis", "mo", "63101", "1",
                "", "", ""});
  // Two tone changes (on, then off) for each of the five refused keys.
  EXPECT_EQ(s.Tones().size(), tones + 10);
  for (size_t i = tones; i < s.Tones().size(); i += 2) EXPECT_EQ(s.Tones()[i].Hz, 500);
  AnswerFields(s, 5, 11, kPage2);
  AnswerFields(s, 5, 17, {"1", "", "1"});
  EXPECT_EQ(FinishRun(s), 0);
  const std::string report = ReadWholeFile(std::filesystem::path(s.Directory()) / "VEQ.APP");
  EXPECT_NE(report.find("\r\nHandle: RD Unit\r\nReal Name: Sam Sample\r\n"
                        "City: St Louis  State: MO  Zip Code: 63101\r\n"
                        "Phone Number: (555)5550121  Data Number: \r\n"),
            std::string::npos)
      << report;
}

}  // namespace
