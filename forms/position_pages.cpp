// Page 3 of each form: the questions of the position applied for.
#include "forms/application_record.h"
#include "forms/form_page.h"

namespace {

// Each form's third page is a constant table whose rows pair a prompt with its place, a field
// operation and the record member that takes the answer. AskPage walks the chosen table from top
// to bottom, so row order is the order of asking, whatever the screen positions say. This
// reference can appear in constexpr tables because the record has static storage: only member
// addresses are fixed at compile time, while the answers change at run time.
constexpr ApplicationRecordType& Record = ApplicationRecord;

// Used by five pages, all with the range 1 to 10 and a field two wide, enough for "10". The text
// is 39 characters, so from column 4 it ends at 42, and the field at 44 leaves one blank column; a
// longer wording means moving the field on all five pages.
constexpr const char* kRateAbility = "Rate your ability on a scale of 1 - 10:";

// A specialties question ends with " -" and takes its answer on the row below, across the
// whole width of the form.
constexpr Question kAnsiArtistPage[] = {
    {"Years Drawing:", 4, 14, FieldNumber, 19, 14, 2, Into(Record.YearsInCraft), 0, 99},
    {"Programs Used:", 23, 14, FieldText, 38, 14, 41, Into(Record.ProgramsUsed)},
    {"Specialties (Fonts, Skulls, etc..) -", 4, 16, FieldText, 4, 17, 75, Into(Record.Specialties)},
    {"Can you do animation ansis?", 4, 19, FieldYesNo, 32, 19, 1, Into(Record.AnimationAnsis)},
    {"Can you do 1OO+ line ansis?", 4, 20, FieldYesNo, 32, 20, 1, Into(Record.HundredLineAnsis)},
    {kRateAbility, 4, 22, FieldNumber, 44, 22, 2, Into(Record.RatedAbility), 1, 10},
};

// Writes to the same years, programs, specialties and rating members as the ANSI page, which works
// because a run fills in one form only.
constexpr Question kVgaArtistPage[] = {
    {"Years Drawing:", 4, 14, FieldNumber, 19, 14, 2, Into(Record.YearsInCraft), 0, 99},
    {"Programs Used:", 23, 14, FieldText, 38, 14, 41, Into(Record.ProgramsUsed)},
    {"Specialties (Fonts, Skulls, etc..) -", 4, 16, FieldText, 4, 17, 75, Into(Record.Specialties)},
    {"Can you do SVGA art?", 4, 19, FieldYesNo, 25, 19, 1, Into(Record.SvgaArt)},
    {kRateAbility, 4, 21, FieldNumber, 44, 21, 2, Into(Record.RatedAbility), 1, 10},
};

// Years start at 1 here, not at 0 as on the pages that fill YearsInCraft. The loaders prompt
// shares row 14: its 30 characters cover columns 22 to 51, and the answer goes at 53.
constexpr Question kCoderPage[] = {
    {"Years Coding:", 4, 14, FieldNumber, 18, 14, 2, Into(Record.YearsCoding), 1, 99},
    {"Can you code VGA/SVGA loaders?", 22, 14, FieldYesNo, 53, 14, 1, Into(Record.VgaLoaders)},
    {"Languages:", 4, 16, FieldText, 15, 16, 64, Into(Record.Languages)},
    {kRateAbility, 4, 18, FieldNumber, 44, 18, 2, Into(Record.RatedAbility), 1, 10},
};

// The modem question has a second line, which glows in before the first of its three fields.
constexpr Question kCourierPage[] = {
    {"List modem types/speeds:", 4, 14, FieldNone, 0, 0, 0, {}},
    {"(3 Lines)", 19, 15, FieldTextList, 29, 14, 35, Into(Record.Modems)},
    {"Have you ever couriered for a group before?", 4, 18, FieldYesNo, 48, 18, 1,
     Into(Record.CourieredBefore)},
    {"Can you call out everyday?", 4, 19, FieldYesNo, 31, 19, 1, Into(Record.CallsOutEveryday)},
    {"Can you call anywhere in the U.S.?", 4, 20, FieldYesNo, 39, 20, 1,
     Into(Record.CallsAnywhereUS)},
    {"Can you call overseas?", 4, 21, FieldYesNo, 27, 21, 1, Into(Record.CallsOverseas)},
    {"Do you phreak your calls?", 4, 22, FieldYesNo, 30, 22, 1, Into(Record.PhreaksCalls)},
};

// Asks nothing about programs, so ProgramsUsed stays empty after the reset.
constexpr Question kLiteraturePage[] = {
    {"Years Writing:", 4, 14, FieldNumber, 19, 14, 2, Into(Record.YearsInCraft), 0, 99},
    {"Specialties -", 4, 16, FieldText, 4, 17, 75, Into(Record.Specialties)},
    {kRateAbility, 4, 19, FieldNumber, 44, 19, 2, Into(Record.RatedAbility), 1, 10},
};

// Programs Used has a row to itself, so its field can be 60 wide and run from column 19 to 78, the
// same right edge as the 75-wide field starting at column 4.
constexpr Question kMusicianPage[] = {
    {"Years making music:", 4, 14, FieldNumber, 24, 14, 2, Into(Record.YearsInCraft), 0, 99},
    {"Programs Used:", 4, 16, FieldText, 19, 16, 60, Into(Record.ProgramsUsed)},
    {"Specialties (techno, slow, etc..) -", 4, 18, FieldText, 4, 19, 75, Into(Record.Specialties)},
    {kRateAbility, 4, 21, FieldNumber, 44, 21, 2, Into(Record.RatedAbility), 1, 10},
};

// The board's name and numbers on the left, its counts and texts from column 32 on.
constexpr Question kDistSitePage[] = {
    {"BBS Name:", 4, 14, FieldText, 14, 14, 25, Into(Record.BbsName)},
    {"Nodes:", 42, 14, FieldNumber, 49, 14, 2, Into(Record.Nodes), 1, 99},
    {"BBS Numbers:", 4, 15, FieldTextList, 17, 15, 12, Into(Record.BbsNumbers)},
    {"# of users:", 32, 15, FieldNumber, 44, 15, 3, Into(Record.Users), 1, 999},
    {"# of LD users:", 50, 15, FieldNumber, 65, 15, 3, Into(Record.LdUsers), 1, 999},
    {"Board Affils:", 32, 16, FieldText, 46, 16, 33, Into(Record.BoardAffils)},
    {"Date it went up:", 32, 17, FieldText, 49, 17, 30, Into(Record.DateUp)},
    {"Current Nets:", 4, 18, FieldText, 18, 18, 61, Into(Record.CurrentNets)},
};

// Kept in the order of the Position values: PositionCourier is 4 and finds its page at index 3.
// PageOf takes each count from the array's length, so a question added to a table is asked without
// further change.
constexpr FormPage kPositionPages[7] = {
    PageOf(kAnsiArtistPage), PageOf(kVgaArtistPage), PageOf(kCoderPage),    PageOf(kCourierPage),
    PageOf(kLiteraturePage), PageOf(kMusicianPage),  PageOf(kDistSitePage),
};

}  // namespace

const FormPage& PositionPage(uint8_t position) {
  // There is no range check, so the position must be 1 to 7; PositionQuit would give index 7, one
  // past the last page. The reference stays valid for the whole run, as the table is static.
  return kPositionPages[position - 1];
}
