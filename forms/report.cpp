// The report file VEQ.APP: a header with the position and the date, the general answers, the
// position's own answers and a footer, one CR LF line after the other. A report received from
// elsewhere is read back against the same lines.
#include "forms/report.h"

#include "forms/application_record.h"
#include "platform/machine.h"
#include "platform/registers.h"
#include "platform/text_file.h"

// Builds the application report by walking constant tables. WriteReport opens the file, writes the
// two header lines, then hands the general section, the section of the chosen position and the
// footer to WriteSection, which passes each entry to WritePart. The tables hold pointers into the
// global application record, so the answers must be filled in before the report is written.
// ReportFile is shared by the writing functions and is open only from RewriteFile to CloseFile
// inside WriteReport.
const char* const DayNames[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                 "Thursday", "Friday", "Saturday"};
const char* const MonthNames[12] = {"January",   "February", "March",    "April",
                                    "May",       "June",     "July",     "August",
                                    "September", "October",  "November", "December"};

VEQ_STATE pc::TextFile ReportFile;

namespace {

// The tables below take addresses of its fields in constant expressions, which needs a name bound
// at compile time to an object of static storage.
constexpr ApplicationRecordType& Record = ApplicationRecord;

// The first line, before the position's name.
constexpr std::string_view kHeader = "-- VeQ Application for ";

// One part of a report line: its label, then the answer it names (none for a literal line).
// A line ends after its last part.
struct ReportPart {
  const char* Label;
  // Text, Flag and Number point at the answer instead of holding a copy, so a part shows what the
  // record contains when it is written. The helper functions below set at most one of the three.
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
// Takes the answer by reference and keeps its address, so only objects that outlive the table may
// be passed, never a temporary.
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

// The two blank labels are 20 spaces, the length of the first label, so the three modems line up.
// An empty entry still gets its own line.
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

// The order is tied to the position numbers: WriteReport uses entry position - 1 and gives the
// same number to PositionName, so reordering entries here would put a heading over another
// position's answers.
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
  // A part that goes on leaves the line open: City, State and Zip Code are three parts but share
  // one EndLine call, after the zip code.
  if (!part.LineGoesOn) EndLine();
}

void WriteSection(const ReportSection& section) {
  for (uint8_t i = 0; i < section.Count; ++i) WritePart(section.Parts[i]);
}

// Digits come out lowest first, so they are stored and then appended backwards: 205 is stored as
// 5, 0, 2 and reads "205". The do loop runs at least once, so 0 gives "0". Expects a value that is
// not negative.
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
  // DOS function 2Ah returns the date: weekday in AL with 0 for Sunday, month in DH, day in DL and
  // year in CX.
  regs.SetAH(0x2A);
  pc::Int21(regs);
  String stamp;
  stamp.Append(DayNames[regs.AL()]);
  stamp.Append(' ');
  // DOS counts months from 1 and the array from 0: month 3 takes entry 2, "March". The weekday
  // needs no such shift.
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

  pc::WriteText(ReportFile, kHeader);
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

namespace {

// The lines of a received report, each ended by CR LF.
struct LineReader {
  std::string_view Rest;
  bool Next(std::string_view& line) {
    const size_t end = Rest.find("\r\n");
    if (end == std::string_view::npos) return false;
    line = Rest.substr(0, end);
    Rest.remove_prefix(end + 2);
    return line.find_first_of("\r\n") == std::string_view::npos;
  }
};

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool IsAnswerText(std::string_view text) {
  if (text.size() > static_cast<size_t>(String80::capacity())) return false;
  for (char c : text)
    if (c < 32 || c > 126) return false;
  return true;
}

// Plain decimal as WriteNumber writes an int16_t the record can hold: no sign, no leading zero.
bool IsAnswerNumber(std::string_view text) {
  if (text.empty() || text.size() > 5 || (text.size() > 1 && text[0] == '0')) return false;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return value <= INT16_MAX;
}

bool IsAnswer(const ReportPart& part, std::string_view value) {
  if (part.Text) return IsAnswerText(value);
  if (part.Flag) return value == "Yes" || value == "No";
  if (part.Number) return IsAnswerNumber(value);
  return value.empty();
}

// Whether line is the parts written one after the other. An answer followed by another part may
// hold that part's label itself, so every place the label is found is tried.
bool MatchLine(const ReportPart* parts, int count, std::string_view line) {
  if (!StartsWith(line, parts[0].Label)) return false;
  line.remove_prefix(std::string_view(parts[0].Label).size());
  if (count == 1) return IsAnswer(parts[0], line);
  const std::string_view next = parts[1].Label;
  for (size_t at = line.find(next); at != std::string_view::npos; at = line.find(next, at + 1)) {
    if (IsAnswer(parts[0], line.substr(0, at)) && MatchLine(parts + 1, count - 1, line.substr(at)))
      return true;
  }
  return false;
}

bool ReadSection(LineReader& lines, const ReportSection& section) {
  for (uint8_t first = 0; first < section.Count;) {
    uint8_t last = first;
    while (section.Parts[last].LineGoesOn && last + 1 < section.Count) ++last;
    std::string_view line;
    if (!lines.Next(line) || !MatchLine(section.Parts + first, last - first + 1, line))
      return false;
    first = static_cast<uint8_t>(last + 1);
  }
  return true;
}

// Takes one of names and the blank after it from the start of text.
template <size_t N>
bool TakeName(std::string_view& text, const char* const (&names)[N]) {
  for (const char* name : names) {
    const size_t length = std::string_view(name).size();
    if (StartsWith(text, name) && text.substr(length, 1) == " ") {
      text.remove_prefix(length + 1);
      return true;
    }
  }
  return false;
}

// "Wednesday June 15, 1994" as DateStamp makes it: a day of 1 to 31 and a year of four digits,
// neither with a leading zero.
bool IsDateStamp(std::string_view text) {
  if (!TakeName(text, DayNames) || !TakeName(text, MonthNames)) return false;
  const size_t comma = text.find(", ");
  if (comma == std::string_view::npos) return false;
  const std::string_view day = text.substr(0, comma), year = text.substr(comma + 2);
  return IsAnswerNumber(day) && day.size() <= 2 && (day.size() == 1 || day <= "31") && day != "0" &&
         year.size() == 4 && IsAnswerNumber(year);
}

}  // namespace

bool ReadReport(std::string_view text, ReportFacts& facts) {
  facts = {};
  if (text.size() > sizeof ReportFile.Text) return false;  // more than a report file can hold
  LineReader lines{text};
  std::string_view line;
  if (!lines.Next(line) || !StartsWith(line, kHeader)) return false;
  line.remove_prefix(kHeader.size());
  uint8_t position = PositionAnsiArtist;
  while (position < PositionQuit && line != PositionName(position)) ++position;
  if (position == PositionQuit) return false;
  if (!lines.Next(line) || !StartsWith(line, "-- ") || !IsDateStamp(line.substr(3))) return false;
  const LineReader general = lines;
  if (!ReadSection(lines, SectionOf(kGeneralSection))) return false;
  std::string_view handle;
  LineReader again = general;
  for (int n = 0; n < 3; ++n) again.Next(handle);  // the empty line, the heading, the handle
  handle.remove_prefix(std::string_view("Handle: ").size());
  const std::string_view name = PositionName(position);
  if (!lines.Next(line) || line.size() != name.size() + 11 || !StartsWith(line, "[- ") ||
      line.substr(3, name.size()) != name || line.substr(3 + name.size()) != " Info -]")
    return false;
  if (!ReadSection(lines, kPositionSections[position - 1]) ||
      !ReadSection(lines, SectionOf(kFooter)) || !lines.Rest.empty())
    return false;
  facts.Position = position;
  facts.Handle = handle;
  return true;
}
