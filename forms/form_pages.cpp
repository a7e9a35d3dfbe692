// The seven application forms: the shared opening, the glowing prompts, the two general pages
// asked in every form, and the way a form runs through its pages to the report.
#include "forms/application_record.h"
#include "forms/form_page.h"
#include "forms/forms.h"
#include "forms/report.h"
#include "input/cursor.h"
#include "input/key_reader.h"
#include "input/typed_fields.h"
#include "mouse/mouse_handler.h"
#include "platform/console.h"
#include "screen/palette_fader.h"
#include "screen/screen_images.h"
#include "screen/screen_writer.h"

namespace {

constexpr ApplicationRecordType& Record = ApplicationRecord;

// Page 1: who and where the applicant is, down the left half, down the right half, then the
// three long rows.
constexpr Question kGeneralPage1[] = {
    {"Handle:", 4, 14, FieldLetters, 12, 14, 25, Into(Record.Handle)},
    {"Real Name:", 4, 15, FieldLetters, 15, 15, 25, Into(Record.RealName)},
    {"Phone Number:", 4, 16, FieldText, 18, 16, 12, Into(Record.PhoneNumber)},
    {"Data Number:", 4, 17, FieldText, 17, 17, 12, Into(Record.DataNumber)},
    {"City:", 44, 14, FieldLetters, 50, 14, 16, Into(Record.City)},
    {"State:", 44, 15, FieldCaps, 51, 15, 2, Into(Record.State)},
    {"Zip Code:", 44, 16, FieldText, 54, 16, 5, Into(Record.ZipCode)},
    {"Years BBSing:", 44, 17, FieldNumber, 58, 17, 2, Into(Record.YearsBbsing), 0, 99},
    {"Best time to call you:", 4, 19, FieldText, 27, 19, 52, Into(Record.BestTimeToCall)},
    {"Current Affils:", 4, 21, FieldText, 20, 21, 59, Into(Record.CurrentAffils)},
    {"Past Affils:", 4, 22, FieldText, 17, 22, 62, Into(Record.PastAffils)},
};

// Page 2: the people and boards the applicant knows, three of each.
constexpr Question kGeneralPage2[] = {
    {"3 People you know:", 4, 14, FieldTextList, 23, 14, 20, Into(Record.People)},
    {"3 Boards you're on:", 4, 18, FieldTextList, 24, 18, 25, Into(Record.Boards)},
};

const String kNoLabel;
constexpr uint8_t kNoFrame = 0;

void AskField(const Question& q) {
  switch (q.Operation) {
    case FieldNone:
      break;
    case FieldText:
      ReadText(q.FieldCol, q.FieldRow, q.Width, kNoLabel, kNoFrame, *q.Target.Text);
      break;
    case FieldCaps:
      ReadCaps(q.FieldCol, q.FieldRow, q.Width, kNoLabel, kNoFrame, *q.Target.Text);
      break;
    case FieldLetters:
      ReadLetters(q.FieldCol, q.FieldRow, q.Width, kNoLabel, kNoFrame, *q.Target.Text);
      break;
    case FieldYesNo:
      ReadYesNo(q.FieldCol, q.FieldRow, kNoLabel, kNoFrame, *q.Target.Flag);
      break;
    case FieldNumber:
      ReadNumber(q.FieldCol, q.FieldRow, q.Width, kNoLabel, kNoFrame, *q.Target.Number, q.Low,
                 q.High);
      break;
    case FieldTextList:
      for (uint8_t entry = 0; entry < 3; ++entry) {
        ReadText(q.FieldCol, static_cast<uint8_t>(q.FieldRow + entry), q.Width, kNoLabel, kNoFrame,
                 q.Target.Text[entry]);
      }
      break;
  }
}

// The position's name, centred at the left end of row 11 in the form's framed band.
void WriteTitle(uint8_t position) {
  WriteCentered(2, 17, 11, 14, 0, PositionName(position));
}

// A new page: the bare form again, at once and without a fade, so the answers of the page
// before are wiped from the screen.
void NewPage(uint8_t position) {
  ShowScreen(FormScreen);
  WriteTitle(position);
}

}  // namespace

void RunForm(uint8_t position) {
  // The forms take no mouse events; inside the fields the key reader watches the mouse itself.
  if (MousePresent()) MouseShutdown();
  ResetApplication();
  FadeOut();
  ShowScreen(FormScreen);
  FadeIn();
  CursorUnderline();
  WriteTitle(position);
  AskPage(PageOf(kGeneralPage1), true);
  NewPage(position);
  AskPage(PageOf(kGeneralPage2), false);
  NewPage(position);
  AskPage(PositionPage(position), false);
  WriteReport(position);
}

void GlowPrompt(int16_t col, int16_t row, const String& text) {
  constexpr uint8_t kGlow[] = {1, 9, 3, 11};
  const String80 shown = text;  // the first 80 characters
  const auto c = static_cast<uint8_t>(col);
  const auto r = static_cast<uint8_t>(row);
  for (uint8_t fore : kGlow) {
    WriteColored(c, r, fore, 0, shown);
    pc::Delay(50);
  }
  WriteColored(c, r, 15, 0, shown);
}

void AskPage(const FormPage& page, bool flush_first) {
  for (uint8_t i = 0; i < page.Count; ++i) {
    const Question& q = page.Questions[i];
    GlowPrompt(q.PromptCol, q.PromptRow, q.Prompt);
    // Keys typed while the form opened count for nothing; later ones go to their field.
    if (i == 0 && flush_first) FlushKeyboard();
    AskField(q);
  }
}
