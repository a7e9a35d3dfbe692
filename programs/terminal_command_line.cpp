/*
 * Reads the options that only the terminal program has and checks how they fit together. Take
 * returns 1 when it used the argument at i, 0 when the option is not one of its own, and a negated
 * usage code on a mistake. Complete has to come after the last Take, since it weighs the stored
 * options against each other and the environment.
 */
#include "programs/terminal_command_line.h"

#include <cstdlib>
#include <cstring>

namespace pc {
namespace {

// The error text in Take spells this limit out as 1440, so the two change together.
constexpr double kMostIdleMinutes = 24 * 60;

// The terminal's own reading of a colour mode decides which names are one.
bool ColourMode(const char* text) {
  terminal::ColourChoice choice;
  return terminal::ParseColourChoice(text, choice);
}

}  // namespace

int TerminalOptions::Take(int argc, const char* const* argv, int& i) {
  constexpr Program kProgram = Program::Terminal;
  const char* option = argv[i];
  const char* colours = nullptr;
  if (std::strcmp(option, "--colours") == 0) {
    if (i + 1 == argc) return -UsageError(kProgram, "a mode is needed after", option);
    colours = argv[++i];
  } else if (std::strncmp(option, "--colours=", 10) == 0) {
    // Skips the 10 characters of the prefix: "--colours=256" leaves "256". Nothing after the sign
    // leaves an empty text, not null, so it is still checked as a mode.
    colours = option + 10;
  }
  if (colours) {
    if (!ColourMode(colours))
      return -UsageError(kProgram, "--colours takes direct, palette, 256 or 16, not", colours);
    Colours = colours;
    return 1;
  }
  if (const char* dir = OptionValue("--deliver", argc, argv, i)) {
    if (!*dir) return -UsageError(kProgram, "a folder is needed after", option);
    DeliverTo = dir;
    return 1;
  }
  if (const char* minutes = OptionValue("--idle-limit", argc, argv, i)) {
    char* end = nullptr;
    const double value = std::strtod(minutes, &end);
    // Empty text, trailing characters ("15m" stops at the m) and NaN, which fails both
    // comparisons, are all refused.
    if (!*minutes || *end || !(value > 0 && value <= kMostIdleMinutes))
      return -UsageError(kProgram, "a number of minutes above 0 and up to 1440 is needed for",
                         option);
    IdleMinutes = value;
    idle_limit_ = true;
    return 1;
  }
  if (const char* charset = OptionValue("--charset", argc, argv, i)) {
    if (std::strcmp(charset, "cp437") == 0)
      Charset = terminal::Glyphs::Cp437;
    else if (std::strcmp(charset, "utf-8") == 0 || std::strcmp(charset, "utf8") == 0)
      Charset = terminal::Glyphs::Utf8;
    else
      return -UsageError(kProgram, "cp437 or utf-8 is needed for", option);
    return 1;
  }
  return 0;
}

int TerminalOptions::Complete() {
  // The command line's folder comes first: a caller who can set the environment (a telnet
  // client can) cannot move the reports elsewhere.
  const char* from_environment = std::getenv("VEQAPP_DELIVER");
  if (!DeliverTo && from_environment && *from_environment) DeliverTo = from_environment;
  // Only a limit that was given needs a folder; the default of 15 minutes does not.
  if (idle_limit_ && !DeliverTo)
    return UsageError(Program::Terminal, "a delivery folder (--deliver) is needed for",
                      "--idle-limit");
  return -1;
}

}  // namespace pc
