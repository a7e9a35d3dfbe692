// The report file VEQ.APP: a header with the position and the date, the general answers, the
// position's own answers and a footer, one CR LF line after the other.
#include "forms/report.h"

#include "forms/application_record.h"
#include "platform/machine.h"
#include "platform/registers.h"
#include "platform/text_file.h"

const char* const DayNames[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                 "Thursday", "Friday", "Saturday"};
const char* const MonthNames[12] = {"January",   "February", "March",    "April",
                                    "May",       "June",     "July",     "August",
                                    "September", "October",  "November", "December"};

VEQ_STATE pc::TextFile ReportFile;

namespace {

constexpr ApplicationRecordType& Record = ApplicationRecord;

// One part of a report line: its label, then the answer it names (none for a literal line).
// A line ends after its last part.
struct ReportPart {
  const char* Label;
  const String80* Text = nullptr;
  const uint8_t* Flag = nullptr;
  const int16_t* Number = nullptr;
  bool LineGoesOn = false;  // the next part continues this line
};

struct ReportSection {
  const ReportPart* Parts;
  uint8_t Count;
};

constexpr ReportPart Literal(const char* text) {
  return {text};
}
constexpr ReportPart TextLine(const char* label, const String80& text, bool goes_on = false) {
  return {label, &text, nullptr, nullptr, goes_on};
}
constexpr ReportPart FlagLine(const char* label, const uint8_t& flag) {
  return {label, nullptr, &flag, nullptr, false};
}
constexpr ReportPart NumberLine(const char* label, const int16_t& number, bool goes_on = false) {
  return {label, nullptr, nullptr, &number, goes_on};
}
// A part after which the line goes on with the next part.
constexpr bool kGoesOn = true;

template <int N>
constexpr ReportSection SectionOf(const ReportPart (&parts)[N]) {
  return {parts, static_cast<uint8_t>(N)};
}

// Lines 3 to 19, the same for every position. The second and third entries of a list line up
// under the first, indented by the width of its label.
constexpr ReportPart kGeneralSection[] = {
    Literal(""),
    Literal("[- General User Info -]"),
    TextLine("Handle: ", Record.Handle),
    TextLine("Real Name: ", Record.RealName),
    TextLine("City: ", Record.City, kGoesOn),
    TextLine("  State: ", Record.State, kGoesOn),
    TextLine("  Zip Code: ", Record.ZipCode),
    TextLine("Phone Number: ", Record.PhoneNumber, kGoesOn),
    TextLine("  Data Number: ", Record.DataNumber),
    NumberLine("Years BBSing: ", Record.YearsBbsing),
    TextLine("Best time to call: ", Record.BestTimeToCall),
    TextLine("Current Affils: ", Record.CurrentAffils),
    TextLine("Past Affils: ", Record.PastAffils),
    TextLine("3 Vouchers: ", Record.People[0]),
    TextLine("            ", Record.People[1]),
    TextLine("            ", Record.People[2]),
    TextLine("3 Boards: ", Record.Boards[0]),
    TextLine("          ", Record.Boards[1]),
    TextLine("          ", Record.Boards[2]),
    Literal(""),
};

constexpr ReportPart kAnsiArtistSection[] = {
    NumberLine("Years Drawing: ", Record.YearsInCraft),
    TextLine("Programs Used: ", Record.ProgramsUsed),
    TextLine("Specialties: ", Record.Specialties),
    FlagLine("Animations: ", Record.AnimationAnsis),
    FlagLine("1OO+ Line Ansis: ", Record.HundredLineAnsis),
    NumberLine("Rated Ability: ", Record.RatedAbility),
};

constexpr ReportPart kVgaArtistSection[] = {
    NumberLine("Years Drawing: ", Record.YearsInCraft),
    TextLine("Programs Used: ", Record.ProgramsUsed),
    TextLine("Specialties: ", Record.Specialties),
    FlagLine("SVGA Art: ", Record.SvgaArt),
    NumberLine("Rated Ability: ", Record.RatedAbility),
};

constexpr ReportPart kCoderSection[] = {
    NumberLine("Years Coding: ", Record.YearsCoding),
    TextLine("Languages: ", Record.Languages),
    FlagLine("Code VGA/SVGA loaders: ", Record.VgaLoaders),
    NumberLine("Rated Ability: ", Record.RatedAbility),
};

constexpr ReportPart kCourierSection[] = {
    TextLine("Modem types/speeds: ", Record.Modems[0]),
    TextLine("                    ", Record.Modems[1]),
    TextLine("                    ", Record.Modems[2]),
    FlagLine("Couriered Before: ", Record.CourieredBefore),
    FlagLine("Call out everyday: ", Record.CallsOutEveryday),
    FlagLine("Call anywhere in the U.S.: ", Record.CallsAnywhereUS),
    FlagLine("Call overseas: ", Record.CallsOverseas),
    FlagLine("Phreak: ", Record.PhreaksCalls),
};

constexpr ReportPart kLiteratureSection[] = {
    NumberLine("Years Writing: ", Record.YearsInCraft),
    TextLine("Specialties: ", Record.Specialties),
    NumberLine("Rated Ability: ", Record.RatedAbility),
};

constexpr ReportPart kMusicianSection[] = {
    NumberLine("Years making music: ", Record.YearsInCraft),
    TextLine("Programs Used: ", Record.ProgramsUsed),
    TextLine("Specialties: ", Record.Specialties),
    NumberLine("Rated Ability: ", Record.RatedAbility),
};

constexpr ReportPart kDistSiteSection[] = {
    TextLine("BBS Name: ", Record.BbsName),
    TextLine("BBS Numbers: ", Record.BbsNumbers[0]),
    TextLine("             ", Record.BbsNumbers[1]),
    TextLine("             ", Record.BbsNumbers[2]),
    NumberLine("Nodes: ", Record.Nodes),
    NumberLine("Users: ", Record.Users, kGoesOn),
    NumberLine("  LD Users: ", Record.LdUsers),
    TextLine("Board Affils: ", Record.BoardAffils),
    TextLine("Date up since: ", Record.DateUp),
    TextLine("Current Nets: ", Record.CurrentNets),
};

constexpr ReportSection kPositionSections[7] = {
    SectionOf(kAnsiArtistSection), SectionOf(kVgaArtistSection),  SectionOf(kCoderSection),
    SectionOf(kCourierSection),    SectionOf(kLiteratureSection), SectionOf(kMusicianSection),
    SectionOf(kDistSiteSection),
};

constexpr ReportPart kFooter[] = {
    Literal(""),
    Literal(" -*- VeQ ANSi/VGA DESiGN '94 -*-"),
    Literal("VeQApplicationGeneratorV1.21"),
};

// Every line end is checked at once: a failed write ends the program there.
void EndLine() {
  pc::WriteLineEnd(ReportFile);
  pc::CheckIo();
}

void WritePart(const ReportPart& part) {
  pc::WriteText(ReportFile, part.Label);
  if (part.Text) pc::WriteText(ReportFile, *part.Text);
  if (part.Flag) pc::WriteText(ReportFile, *part.Flag ? "Yes" : "No");
  if (part.Number) pc::WriteNumber(ReportFile, *part.Number);
  if (!part.LineGoesOn) EndLine();
}

void WriteSection(const ReportSection& section) {
  for (uint8_t i = 0; i < section.Count; ++i) WritePart(section.Parts[i]);
}

void AppendNumber(String& text, int value) {
  char digits[8];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0 && n < 8);
  while (n > 0) text.Append(static_cast<uint8_t>(digits[--n]));
}

}  // namespace

String DateStamp() {
  pc::Registers regs;
  regs.SetAH(0x2A);
  pc::Int21(regs);
  String stamp;
  stamp.Append(DayNames[regs.AL()]);
  stamp.Append(' ');
  stamp.Append(MonthNames[regs.DH() - 1]);
  stamp.Append(' ');
  AppendNumber(stamp, regs.DL());
  stamp.Append(", ");
  AppendNumber(stamp, regs.cx);
  return stamp;
}

void WriteReport(uint8_t position) {
  pc::AssignFile(ReportFile, "VEQ.APP");
  pc::LabelFile(ReportFile, PositionName(position), Record.Handle.view());
  pc::RewriteFile(ReportFile);
  pc::CheckIo();

  pc::WriteText(ReportFile, "-- VeQ Application for ");
  pc::WriteText(ReportFile, PositionName(position));
  EndLine();
  pc::WriteText(ReportFile, "-- ");
  pc::WriteText(ReportFile, DateStamp());
  EndLine();
  WriteSection(SectionOf(kGeneralSection));
  pc::WriteText(ReportFile, "[- ");
  pc::WriteText(ReportFile, PositionName(position));
  pc::WriteText(ReportFile, " Info -]");
  EndLine();
  WriteSection(kPositionSections[position - 1]);
  WriteSection(SectionOf(kFooter));

  pc::CloseFile(ReportFile);
  pc::CheckIo();
}
