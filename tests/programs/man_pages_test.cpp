// The manual pages: they render without a warning from either roff formatter, their exit
// status is the one --help prints, and their environment names what the programs read.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/programs/program_paths.h"
#include "tests/programs/run_program.h"
#include "tests/programs/text_blocks.h"

namespace programs_test {
namespace {

std::string ManPage(const std::string& program) {
  return std::string(VEQ_MAN_DIR) + "/" + program + ".1";
}

TEST(ManPages, RenderWithoutWarnings) {
  std::vector<std::string> pages;
  for (const auto& [name, path] : BuiltPrograms()) pages.push_back(ManPage(name));
  pages.push_back(std::string(VEQ_MAN_DIR) + "/veqapp-board.7");
  pages.push_back(std::string(VEQ_MAN_DIR) + "/veqapp-receive.8");
  for (const std::string& page : pages) {
    // With -z groff prints no page, only its messages. It can warn and still exit with 0, so the
    // output has to be empty as well.
    for (std::string lint : {"groff -man -ww -z ", "mandoc -T lint -W style "}) {
      Finished run = RunShell(lint + page);
      EXPECT_EQ(run.ExitCode, 0) << lint << page << ":\n" << run.Out;
      EXPECT_EQ(run.Out, "") << lint << page;
    }
  }
}

// Takes the exit status list out of --help and out of the rendered page and compares the two, so a
// status changed in one place alone fails here.
TEST(ManPages, ExitStatusIsTheHelpsAndTheVersionIsTheProjects) {
  for (const auto& [name, path] : BuiltPrograms()) {
    Finished help = RunWithoutTerminal(path, {"--help"});
    // The added newline gives the section its closing blank line even when it is the last thing in
    // the help.
    std::string from_help = Section(help.Out + "\n", "Exit status:\n", "\n\n");
    // Without this check, two sections that both came out empty would compare as equal.
    ASSERT_NE(from_help, "") << help.Out;
    // Long lines and no hyphenation keep words whole, and the -P options turn off grotty's colour,
    // bold, overstriking and underlining, so the page comes out as plain text that can be
    // searched.
    Finished page =
        RunShell("groff -man -Tascii -rLL=200n -rHY=0 -P-c -P-b -P-o -P-u " + ManPage(name));
    ASSERT_EQ(page.ExitCode, 0) << page.Out;
    // The section is cut at the next heading, so the page must keep NOTES right after EXIT STATUS.
    EXPECT_EQ(Words(Section(page.Out, "\nEXIT STATUS\n", "\nNOTES\n")), Words(from_help))
        << page.Out;
    EXPECT_NE(page.Out.find("veqapp " VEQ_PROJECT_VERSION), std::string::npos) << page.Out;
  }
}

// Every environment variable a program reads is in its page's ENVIRONMENT.
TEST(ManPages, EnvironmentNamesWhatTheProgramReads) {
  // Kept by hand: a variable that a program starts to read must be added here to be checked. The
  // check goes one way, so a page may name more than this list.
  const std::map<std::string, std::vector<std::string>> read = {
      {"veqapp",
       {"TERM", "COLORTERM", "VEQAPP_COLOURS", "STY", "HOME", "VEQAPP_DELIVER", "LC_ALL",
        "LC_CTYPE", "LANG"}},
      {"veqapp-window",
       {"DISPLAY", "WAYLAND_DISPLAY", "SDL_RENDER_DRIVER", "VEQAPP_VERBOSE", "HOME"}},
  };
  for (const auto& [name, path] : BuiltPrograms()) {
    Finished page =
        RunShell("groff -man -Tascii -rLL=200n -rHY=0 -P-c -P-b -P-o -P-u " + ManPage(name));
    ASSERT_EQ(page.ExitCode, 0) << page.Out;
    // The spaces at both ends let the first and last word match as whole words too; searching for
    // " DISPLAY " is then not satisfied by WAYLAND_DISPLAY.
    const std::string named =
        " " + Words(Section(page.Out, "\nENVIRONMENT\n", "\nEXIT STATUS\n")) + " ";
    // A program without an entry fails here by name, before at() would throw.
    ASSERT_TRUE(read.count(name)) << name;
    for (const std::string& variable : read.at(name))
      EXPECT_NE(named.find(" " + variable + " "), std::string::npos)
          << name << ": " << variable << " missing in\n"
          << page.Out;
  }
}

}  // namespace
}  // namespace programs_test
