// The Debian package CPack makes of this build: named veqapp_<version>_<arch>.deb, holding
// exactly what an installation holds under /usr, with its control fields, its run-time
// dependencies computed from the programs, and an extracted veqapp that runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "tests/install/installed_files.h"
#include "tests/programs/run_program.h"

namespace install_test {
namespace {

namespace fs = std::filesystem;
using programs_test::Finished;
using programs_test::RunShell;
using programs_test::RunWithoutTerminal;

std::string Trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

class Package : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new TemporaryFolder("package");
    // A failure here is told by every case's SetUp: one in the suite's own set-up would only
    // mark the cases skipped.
    Finished arch = RunShell("dpkg --print-architecture");
    deb_ = folder_->Path() / ("veqapp_" VEQ_PROJECT_VERSION "_" + Trimmed(arch.Out) + ".deb");
    Finished cpack = RunShell("cd " + folder_->Path().string() + " && cpack -G DEB --config " +
                              VEQ_BUILD_DIR "/CPackConfig.cmake");
    made_ = arch.Out + cpack.Out;
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(fs::exists(deb_)) << deb_ << " was not made:\n" << made_; }
  static std::string Field(const std::string& name) {
    Finished run = RunShell("dpkg-deb -f " + deb_.string() + " " + name);
    EXPECT_EQ(run.ExitCode, 0) << run.Out;
    return Trimmed(run.Out);
  }
  static TemporaryFolder* folder_;
  static fs::path deb_;
  static std::string made_;  // what making the package said
};
TemporaryFolder* Package::folder_ = nullptr;
fs::path Package::deb_;
std::string Package::made_;

TEST_F(Package, HoldsWhatAnInstallationHoldsUnderUsr) {
  Finished list = RunShell("dpkg-deb -c " + deb_.string());
  ASSERT_EQ(list.ExitCode, 0) << list.Out;
  std::vector<std::string> files;
  std::istringstream lines(list.Out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string mode, owner, size, date, time, name;
    fields >> mode >> owner >> size >> date >> time >> name;
    EXPECT_EQ(owner, "root/root") << line;
    if (mode[0] == 'd') continue;
    ASSERT_EQ(name.rfind("./usr/", 0), 0u) << line;
    files.push_back(name.substr(6));
  }
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, ExpectedFiles());
}

TEST_F(Package, ControlFields) {
  EXPECT_EQ(Field("Package"), "veqapp");
  EXPECT_EQ(Field("Version"), VEQ_PROJECT_VERSION);
  EXPECT_EQ(Field("Section"), "misc");
  EXPECT_EQ(Field("Priority"), "optional");
  EXPECT_NE(Field("Maintainer").find('<'), std::string::npos);
  // The run-time dependencies, from the libraries the programs link.
  std::string depends = Field("Depends");
  EXPECT_NE(depends.find("libc6 (>= "), std::string::npos) << depends;
#ifdef VEQAPP_WINDOW_PATH
  EXPECT_NE(depends.find("libsdl2-2.0-0"), std::string::npos) << depends;
#endif
  EXPECT_EQ(depends.find("vterm"), std::string::npos) << depends;
  EXPECT_EQ(depends.find("gtest"), std::string::npos) << depends;
  // A synopsis line, then a long description in lines of at most 80 characters.
  std::string description = Field("Description");
  std::istringstream lines(description);
  std::string synopsis, line;
  std::getline(lines, synopsis);
  EXPECT_NE(synopsis.find("VeQ"), std::string::npos) << description;
  EXPECT_LT(synopsis.size(), 80u);
  int long_lines = 0;
  while (std::getline(lines, line)) {
    ++long_lines;
    EXPECT_EQ(line[0], ' ') << line;
    EXPECT_LE(line.size(), 80u) << line;
  }
  EXPECT_GE(long_lines, 3) << description;
}

TEST_F(Package, ExtractedProgramsRun) {
  TemporaryFolder root("extracted"), elsewhere("elsewhere");
  Finished extract = RunShell("dpkg-deb -x " + deb_.string() + " " + root.Path().string());
  ASSERT_EQ(extract.ExitCode, 0) << extract.Out;
  for (const std::string program : {"veqapp", "veqapp-window"}) {
    const fs::path path = root.Path() / "usr/bin" / program;
    if (program != "veqapp" && !fs::exists(path)) continue;
    Finished run = RunWithoutTerminal(
        path, {"--version"}, {.Directory = elsewhere.Path(), .Env = {}, .TimeoutMs = 10000});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Out,
              program +
                  " (VeQ Application Generator) " VEQ_PROJECT_VERSION
                  "\n"
                  "The screens show v1.21, the DOS program's own version; " VEQ_PROJECT_VERSION
                  " is this release's.\n");
    // Stripped as Debian strips a package's programs: no debugging information, no compilers'
    // notes.
    Finished sections = RunShell("readelf -S -W " + path.string());
    ASSERT_EQ(sections.ExitCode, 0) << sections.Out;
    EXPECT_NE(sections.Out.find(" .text "), std::string::npos) << sections.Out;
    for (const char* section : {" .debug_info ", " .symtab ", " .comment "})
      EXPECT_EQ(sections.Out.find(section), std::string::npos) << program << ": " << section;
  }
}

// Debian's package checker finds no error and no warning in it. (This build is not hardened
// as the release build is, which lintian notes for information only.)
TEST_F(Package, LintianFindsNoErrorOrWarning) {
  Finished lint = RunShell("lintian --fail-on error,warning " + deb_.string());
  EXPECT_EQ(lint.ExitCode, 0) << lint.Out;
  std::istringstream lines(lint.Out);
  for (std::string line; std::getline(lines, line);)
    EXPECT_TRUE(line.rfind("E: ", 0) != 0 && line.rfind("W: ", 0) != 0) << line;
}

}  // namespace
}  // namespace install_test
