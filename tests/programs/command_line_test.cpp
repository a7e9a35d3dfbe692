// The command line of both programs, run without a terminal and without a display: --help and
// --version answer on standard output, anything else is a usage error, and none of it takes a
// terminal or opens a window (without a terminal or display the programs would end with 1).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "tests/programs/program_paths.h"
#include "tests/programs/run_program.h"

namespace programs_test {
namespace {

enum class Answer { Help, Version, UsageError };

struct Case {
  const char* Name;
  std::vector<std::string> Args;
  Answer Expected;
  const char* Named = "";  // the argument a usage error names
};

const Case kCases[] = {
    {"Help", {"--help"}, Answer::Help},
    {"Version", {"--version"}, Answer::Version},
    {"FirstOfHelpAndVersion", {"--version", "--help"}, Answer::Version},
    {"HomeWithHelp", {"--home", "--help"}, Answer::Help},
    {"UnknownOption", {"--colour"}, Answer::UsageError, "--colour"},
    {"ShortOption", {"-h"}, Answer::UsageError, "-h"},
    {"Operand", {"VEQ.APP"}, Answer::UsageError, "VEQ.APP"},
    {"UnknownAfterHelp", {"--help", "--bogus"}, Answer::UsageError, "--bogus"},
    {"EmptyArgument", {""}, Answer::UsageError, "''"},
};

// veqapp alone takes --colours, with one of its modes.
const Case kTerminalCases[] = {
    {"ColoursThenHelp", {"--colours", "palette", "--help"}, Answer::Help},
    {"ColoursJoinedThenVersion", {"--colours=16", "--version"}, Answer::Version},
    {"ColoursUnknownMode", {"--colours", "24bit", "--help"}, Answer::UsageError, "24bit"},
    {"ColoursWithoutMode", {"--colours"}, Answer::UsageError, "--colours"},
    {"ColoursJoinedEmpty", {"--colours="}, Answer::UsageError, "''"},
};

struct ProgramCase {
  std::string Program;  // its name
  std::string Path;
  Case What;
};

std::vector<ProgramCase> AllCases() {
  std::vector<ProgramCase> all;
  for (const auto& [name, path] : BuiltPrograms()) {
    for (const Case& c : kCases) all.push_back({name, path, c});
    for (const Case& t : kTerminalCases) {
      // For the window, the same arguments are a usage error that names --colours.
      Case c = t;
      if (name != "veqapp") {
        c.Expected = Answer::UsageError;
        c.Named = t.Args[0].c_str();
      }
      all.push_back({name, path, c});
    }
  }
  return all;
}

class CommandLine : public testing::TestWithParam<ProgramCase> {};

TEST_P(CommandLine, AnswersWithoutTerminalOrDisplay) {
  const ProgramCase& p = GetParam();
  Finished run = RunWithoutTerminal(p.Path, p.What.Args);
  switch (p.What.Expected) {
    case Answer::Help:
      EXPECT_EQ(run.ExitCode, 0);
      EXPECT_EQ(run.Err, "");
      EXPECT_EQ(run.Out.rfind("Usage: " + p.Program + " [--home]" +
                                  (p.Program == "veqapp" ? " [--colours MODE]" : "") +
                                  " [--help | --version]\n",
                              0),
                0u)
          << run.Out;
      for (const char* part : {"Keys:", "VEQ.APP", "--home", "--version", "Exit status:", "128+N"})
        EXPECT_NE(run.Out.find(part), std::string::npos) << part << " missing in\n" << run.Out;
      EXPECT_EQ(run.Out.find('\x1b'), std::string::npos) << "no control sequences";
      {
        // Only the exit statuses this program can give.
        const std::string exits = run.Out.substr(run.Out.find("Exit status:"));
        const std::vector<std::string> foreign =
            p.Program == "veqapp" ? std::vector<std::string>{"display", "window"}
                                  : std::vector<std::string>{"124", "terminal", "delivery"};
        for (const std::string& word : foreign)
          EXPECT_EQ(exits.find(word), std::string::npos) << word << " in\n" << exits;
      }
      // Every line fits an 80-column terminal; the help is plain ASCII, so a byte is a column.
      EXPECT_EQ(std::count_if(run.Out.begin(), run.Out.end(), [](char c) { return c & 0x80; }), 0);
      for (size_t start = 0, end; start < run.Out.size(); start = end + 1) {
        end = run.Out.find('\n', start);
        if (end == std::string::npos) end = run.Out.size();
        EXPECT_LE(end - start, 80u) << run.Out.substr(start, end - start);
      }
      break;
    case Answer::Version:
      EXPECT_EQ(run.ExitCode, 0);
      EXPECT_EQ(run.Err, "");
      EXPECT_EQ(run.Out,
                p.Program +
                    " (VeQ Application Generator) " VEQ_PROJECT_VERSION
                    "\n"
                    "The screens show v1.21, the DOS program's own version; " VEQ_PROJECT_VERSION
                    " is this release's.\n");
      break;
    case Answer::UsageError: {
      EXPECT_EQ(run.ExitCode, 2);
      EXPECT_EQ(run.Out, "");
      // One line that names the argument and points to --help.
      ASSERT_FALSE(run.Err.empty());
      EXPECT_EQ(run.Err.find('\n'), run.Err.size() - 1) << run.Err;
      EXPECT_EQ(run.Err.rfind(p.Program + ": ", 0), 0u) << run.Err;
      std::string named =
          p.What.Named == std::string("''") ? "''" : "'" + std::string(p.What.Named) + "'";
      EXPECT_NE(run.Err.find(named), std::string::npos) << run.Err;
      EXPECT_NE(run.Err.find(p.Program + " --help"), std::string::npos) << run.Err;
      break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, CommandLine, testing::ValuesIn(AllCases()),
                         [](const testing::TestParamInfo<ProgramCase>& info) {
                           std::string name = info.param.Program + "_" + info.param.What.Name;
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

// An answer that standard output does not take is an error said on standard error, exit 1, as
// other tools report a failed write: to a full device and to a closed standard output.
TEST(CommandLine, AnswerNotWrittenEndsWithOne) {
  struct Unwritable {
    const char* Redirect;
    const char* Reason;
  };
  const Unwritable kOutputs[] = {{">/dev/full", "No space left on device"},
                                 {">&-", "Bad file descriptor"}};
  const std::pair<const char*, const char*> kOptions[] = {{"--help", "help"},
                                                          {"--version", "version"}};
  for (const auto& [name, path] : BuiltPrograms())
    for (const auto& [option, answer] : kOptions)
      for (const Unwritable& output : kOutputs) {
        const std::string what = name + " " + option + " " + output.Redirect;
        Finished run = RunWithoutTerminal(
            "/bin/sh", {"-c", std::string("exec \"$0\" \"$1\" ") + output.Redirect, path, option});
        EXPECT_EQ(run.ExitCode, 1) << what;
        EXPECT_EQ(run.Out, "") << what;
        EXPECT_EQ(run.Err, name + ": cannot write the " + answer + ": " + output.Reason + "\n")
            << what;
      }
}

// Without arguments the programs do run, and without a terminal or a display they say so and
// end with 1: the answers above are not what every start gives.
TEST(CommandLine, WithoutArgumentsEachProgramNeedsItsScreen) {
  for (const auto& [name, path] : BuiltPrograms()) {
    Finished run = RunWithoutTerminal(path, {});
    EXPECT_EQ(run.ExitCode, 1) << name;
    EXPECT_EQ(run.Out, "") << name;
    EXPECT_NE(run.Err.find(name + ": "), std::string::npos) << name << ": " << run.Err;
  }
}

// --home with a home folder that cannot be entered: said on standard error, and the program
// goes on where it was started (here to say that it has no screen).
TEST(CommandLine, HomeThatCannotBeEnteredIsSaidAndTheProgramGoesOn) {
  for (const auto& [name, path] : BuiltPrograms()) {
    Finished run = RunWithoutTerminal(
        "/bin/sh", {"-c", "HOME=/nonexistent/veq-home exec \"$0\" --home", path});
    EXPECT_EQ(run.ExitCode, 1) << name;
    EXPECT_EQ(run.Out, "") << name;
    EXPECT_EQ(run.Err.rfind(name + ": cannot work in the home folder /nonexistent/veq-home: No "
                                   "such file or directory; working in the current one\n",
                            0),
              0u)
        << run.Err;
    EXPECT_NE(run.Err.find('\n'), run.Err.size() - 1) << "and then what it says without a screen";
  }
}

// veqapp's own options: a bad value or a missing one is a usage error that names the option; the
// window program takes none of them; a delivery folder that cannot be used is said before the
// terminal is needed.
TEST(CommandLine, TheTerminalsOptionsAndTheirValues) {
  struct OptionCase {
    std::vector<std::string> Args;
    int ExitCode;
    const char* Said;  // in the message on standard error
  };
  const OptionCase kCases[] = {
      {{"--deliver"}, 2, "'--deliver'"},
      {{"--deliver="}, 2, "'--deliver='"},
      {{"--deliver", "/tmp", "--idle-limit", "0"}, 2, "'--idle-limit'"},
      {{"--deliver", "/tmp", "--idle-limit=1441"}, 2, "'--idle-limit=1441'"},
      {{"--deliver", "/tmp", "--idle-limit", "5m"}, 2, "'--idle-limit'"},
      {{"--idle-limit", "5"}, 2, "(--deliver) is needed for '--idle-limit'"},
      {{"--charset", "latin1"}, 2, "'--charset'"},
      {{"--deliverance"}, 2, "unknown option '--deliverance'"},
      {{"--deliver", "/nonexistent/folder"}, 1, "cannot deliver reports into /nonexistent/folder"},
      {{"--deliver=/etc/passwd"}, 1, "/etc/passwd: not a folder"},
      // Valid options: the program runs, and without a terminal says so.
      {{"--deliver", "/tmp", "--idle-limit", "1440", "--charset=cp437"}, 1, "needs a terminal"},
      {{"--charset", "utf-8"}, 1, "needs a terminal"},
  };
  for (const OptionCase& c : kCases) {
    std::string what;
    for (const std::string& a : c.Args) what += a + " ";
    Finished run = RunWithoutTerminal(VEQAPP_PATH, c.Args);
    EXPECT_EQ(run.ExitCode, c.ExitCode) << what << run.Err;
    EXPECT_EQ(run.Out, "") << what;
    EXPECT_NE(run.Err.find(c.Said), std::string::npos) << what << run.Err;
  }
  // The environment's folder where the command line names none; the command line's first.
  RunOptions bad_folder;
  bad_folder.Env = {"VEQAPP_DELIVER=/nonexistent/folder"};
  Finished from_environment = RunWithoutTerminal(VEQAPP_PATH, {}, bad_folder);
  EXPECT_EQ(from_environment.ExitCode, 1);
  EXPECT_NE(from_environment.Err.find("cannot deliver reports into /nonexistent/folder"),
            std::string::npos)
      << from_environment.Err;
  Finished command_line_first = RunWithoutTerminal(VEQAPP_PATH, {"--deliver", "/tmp"}, bad_folder);
  EXPECT_EQ(command_line_first.ExitCode, 1);
  EXPECT_NE(command_line_first.Err.find("needs a terminal"), std::string::npos)
      << command_line_first.Err;
#ifdef VEQAPP_WINDOW_PATH
  Finished window = RunWithoutTerminal(VEQAPP_WINDOW_PATH, {"--deliver", "/tmp"});
  EXPECT_EQ(window.ExitCode, 2) << window.Err;
  EXPECT_NE(window.Err.find("unknown option '--deliver'"), std::string::npos) << window.Err;
#endif
}

}  // namespace
}  // namespace programs_test
