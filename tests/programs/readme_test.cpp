// The README as a new user reads it: the title, the two commands, then the one-line description,
// the picture of the main menu (a small compressed PNG, the menu as the program draws it now),
// and the exit codes of --help.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/programs/png_facts.h"
#include "tests/programs/program_paths.h"
#include "tests/programs/run_program.h"
#include "tests/programs/text_blocks.h"

namespace programs_test {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string Readme() {
  return ReadFile(VEQ_SOURCE_DIR "/README.md");
}

TEST(Readme, OpensWithTheTitleAndTheTwoCommandsThenTheDescriptionAndThePicture) {
  std::istringstream text(Readme());
  std::vector<std::string> lines;
  for (std::string line; std::getline(text, line) && lines.size() < 12;) lines.push_back(line);
  ASSERT_GE(lines.size(), 10u);
  EXPECT_EQ(lines[0], "# VeQ Application Generator");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2].rfind("    make run ", 0), 0u) << lines[2];
  EXPECT_EQ(lines[3].rfind("    make test ", 0), 0u) << lines[3];
  // What make test costs a new machine.
  EXPECT_NE((lines[3] + lines[4]).find("2 GB"), std::string::npos) << lines[3];
  EXPECT_EQ(lines[5], "");
  EXPECT_NE(lines[6].find("VeQ art group"), std::string::npos) << lines[6];
  int picture = -1;
  for (int i = 0; i < static_cast<int>(lines.size()); ++i)
    if (lines[i] == "![The main menu](docs/main-menu.png)") picture = i;
  EXPECT_GT(picture, 5);
  PngFacts facts;
  ASSERT_TRUE(ReadPngFacts(VEQ_SOURCE_DIR "/docs/main-menu.png", facts));
  EXPECT_EQ(facts.W, 720);
  EXPECT_EQ(facts.H, 400);
  EXPECT_TRUE(facts.Compressed);
}

// The picture is what the program draws now: drawn again, it is the same file byte for byte
// (the snapshot runs on a virtual clock and zlib packs the same pixels the same way).
TEST(Readme, PictureIsTheMainMenuAsTheProgramDrawsIt) {
  const std::string fresh = VEQ_BUILD_DIR "/tests/readme-main-menu.png";
  Finished draw = RunShell(std::string(VEQ_SNAPSHOT_PATH) + " main-menu " + fresh);
  ASSERT_EQ(draw.ExitCode, 0) << draw.Out;
  EXPECT_TRUE(ReadFile(fresh) == ReadFile(VEQ_SOURCE_DIR "/docs/main-menu.png"))
      << "docs/main-menu.png is not the main menu the program draws now: run make screenshot";
}

// The version on the screens and the release's, told apart with the release's version as the
// build has it.
TEST(Readme, TellsTheScreensVersionFromTheReleases) {
  const std::string readme = Readme();
  EXPECT_NE(readme.find("v1.21"), std::string::npos);
  EXPECT_NE(readme.find(VEQ_PROJECT_VERSION " is this release's"), std::string::npos);
}

// Each program's own list, after its name in the README.
TEST(Readme, ExitCodesAreThoseOfEachProgramsHelp) {
  const std::string readme = Readme();
  for (const auto& [name, path] : BuiltPrograms()) {
    Finished help = RunWithoutTerminal(path, {"--help"});
    std::string from_help = Section(help.Out + "\n", "Exit status:\n", "\n\n");
    ASSERT_NE(from_help, "") << help.Out;
    const size_t at = readme.find("`" + name + " --help`");
    ASSERT_NE(at, std::string::npos) << name;
    EXPECT_EQ(Words(Section(readme.substr(at), "```\nExit status:\n", "```")), Words(from_help))
        << name;
  }
}

// The report that make run writes into the checkout stays out of git status.
TEST(Readme, TheReportMadeInTheCheckoutIsIgnored) {
  if (RunShell("git -C " VEQ_SOURCE_DIR " rev-parse --is-inside-work-tree").ExitCode != 0)
    GTEST_SKIP() << "not a git checkout";
  EXPECT_EQ(RunShell("git -C " VEQ_SOURCE_DIR " check-ignore -q VEQ.APP").ExitCode, 0);
}

}  // namespace
}  // namespace programs_test
