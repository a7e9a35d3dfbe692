// The report's text file: written whole or not at all, with the DOS error numbers.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "hosts/headless/file_access.h"
#include "hosts/headless/headless.h"
#include "platform/machine.h"
#include "platform/text_file.h"

namespace fs = std::filesystem;

namespace {

// Has WriteReport write to a path in a new temporary directory, then checks the exit code, the
// bytes on disk and the number of entries left. WriteReport makes the pc:: calls in a program's
// order, with CheckIo after the opening, each line and the close; an error surfaces as
// pc::ProgramEnd, whose ExitCode is the DOS error number. Tests that change the umask, the current
// folder or the file-size limit put it back, because these belong to the whole process.
std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class TextFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::ResetMachine(host_, {});
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/veq-file-XXXXXX";
    dir_ = mkdtemp(pattern);
  }
  void TearDown() override {
    // Restores the owner's rights on dir_ alone. A test that takes rights from a subdirectory must
    // give them back itself, or remove_all may fail.
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(dir_);
  }
  // Writes a two-line report to name; returns the exit code if the program would end, else 0.
  int WriteReport(const fs::path& name, int lines = 2) {
    // One static file serves every call, so AssignFile must make it usable again even after a run
    // that ended halfway.
    static pc::TextFile file;
    try {
      pc::AssignFile(file, name.string());
      pc::RewriteFile(file);
      pc::CheckIo();
      for (int i = 0; i < lines; ++i) {
        pc::WriteText(file, "Nodes: ");
        // Numbers start at -1 to cover the minus sign: three lines give -1, 0 and 1.
        pc::WriteNumber(file, static_cast<int16_t>(i - 1));
        pc::WriteLineEnd(file);
        pc::CheckIo();
      }
      pc::CloseFile(file);
      pc::CheckIo();
    } catch (const pc::ProgramEnd& end) {
      return end.ExitCode;
    }
    return 0;
  }
  int FilesIn(const fs::path& dir) {
    int n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++n;
    return n;
  }
  headless::VirtualHost host_;
  fs::path dir_;
};

TEST_F(TextFileTest, WritesTextNumbersAndCrLfAndReplacesAnOlderFile) {
  // These 48 bytes are longer than the new report's 31, so an old tail left behind would show.
  std::ofstream(dir_ / "VEQ.APP") << "an older and much longer report that must vanish";
  EXPECT_EQ(WriteReport(dir_ / "VEQ.APP", 3), 0);
  EXPECT_EQ(Slurp(dir_ / "VEQ.APP"), "Nodes: -1\r\nNodes: 0\r\nNodes: 1\r\n");
  EXPECT_EQ(FilesIn(dir_), 1) << "no temporary file is left";
  // umask can be read only by setting it, hence the second call to put it back.
  mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(fs::status(dir_ / "VEQ.APP").permissions(), static_cast<fs::perms>(0666 & ~mask));
}

TEST_F(TextFileTest, LongReportsPassThroughTheBuffer) {
  // 500 lines make 5,889 bytes; the full comparison would show a piece lost or doubled where the
  // buffer empties.
  EXPECT_EQ(WriteReport(dir_ / "VEQ.APP", 500), 0);
  std::string expected;
  for (int i = 0; i < 500; ++i) expected += "Nodes: " + std::to_string(i - 1) + "\r\n";
  EXPECT_EQ(Slurp(dir_ / "VEQ.APP"), expected);
}

TEST_F(TextFileTest, ASymbolicLinkIsReplacedNotWrittenThrough) {
  std::ofstream(dir_ / "target") << "keep me";
  fs::create_symlink(dir_ / "target", dir_ / "VEQ.APP");
  EXPECT_EQ(WriteReport(dir_ / "VEQ.APP"), 0);
  EXPECT_EQ(Slurp(dir_ / "target"), "keep me");
  EXPECT_FALSE(fs::is_symlink(dir_ / "VEQ.APP"));
}

TEST_F(TextFileTest, FailuresEndTheProgramWithTheDosErrorNumber) {
  // Permission bits do not normally stop root, so the refusal below relies on this guard lasting
  // through the test.
  headless::WithoutFileOverride no_override;
  fs::create_directory(dir_ / "ro");
  fs::permissions(dir_ / "ro", fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_EQ(WriteReport(dir_ / "ro" / "VEQ.APP"), 5);
  EXPECT_EQ(host_.LastErrorNumber(), 5);
  EXPECT_NE(host_.LastErrorMessage().find("VEQ.APP"), std::string::npos);
  fs::permissions(dir_ / "ro", fs::perms::owner_all);
  EXPECT_EQ(FilesIn(dir_ / "ro"), 0);
}

TEST_F(TextFileTest, AReadOnlyReportIsAccessDeniedAndKept) {
  headless::WithoutFileOverride no_override;
  std::ofstream(dir_ / "VEQ.APP") << "protected";
  // The directory stays writable, so replacing the file would be possible there; the refusal has
  // to come from the report's own mode.
  fs::permissions(dir_ / "VEQ.APP", fs::perms::owner_read);
  EXPECT_EQ(WriteReport(dir_ / "VEQ.APP"), 5);
  EXPECT_EQ(Slurp(dir_ / "VEQ.APP"), "protected");
  EXPECT_EQ(FilesIn(dir_), 1);
}

TEST_F(TextFileTest, MissingDirectoryIsPathNotFound) {
  EXPECT_EQ(WriteReport(dir_ / "nowhere" / "VEQ.APP"), 3);
  EXPECT_EQ(host_.LastErrorNumber(), 3);
}

TEST_F(TextFileTest, ADirectoryInTheWayFailsAtTheEndAndLeavesNoTemporaryFile) {
  fs::create_directory(dir_ / "VEQ.APP");
  std::ofstream(dir_ / "VEQ.APP" / "inside") << "x";
  EXPECT_EQ(WriteReport(dir_ / "VEQ.APP"), 5);
  EXPECT_TRUE(fs::is_directory(dir_ / "VEQ.APP"));
  EXPECT_EQ(FilesIn(dir_), 1) << "the temporary file is removed";
}

// What the hosts tell the user at the end: the full path of the completed report, a relative
// name made full from the current folder; nothing after a failure.
TEST_F(TextFileTest, TellsTheFullPathOfACompletedFileAndNothingOfAFailedOne) {
  const fs::path here = fs::current_path();
  fs::current_path(dir_);
  EXPECT_EQ(WriteReport("VEQ.APP"), 0);
  // Changed back before the path is asked for, so the full name must come from the folder the
  // report was written in.
  fs::current_path(here);
  EXPECT_STREQ(pc::CompletedFileName(), "VEQ.APP");
  EXPECT_EQ(std::string(pc::CompletedFilePath()), (fs::canonical(dir_) / "VEQ.APP").string());
  pc::ResetMachine(host_, {});
  EXPECT_EQ(WriteReport(dir_ / "nowhere" / "VEQ.APP"), 3);
  EXPECT_STREQ(pc::CompletedFilePath(), "");
}

// A file-size limit, as a full disk, keeps the previous report and leaves no temporary file.
TEST_F(TextFileTest, AFullDiskKeepsThePreviousReport) {
  std::ofstream(dir_ / "VEQ.APP") << "previous";
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit low = saved;
  // Five lines need 51 bytes, so the report cannot fit. Only the soft limit is lowered, which lets
  // an ordinary user raise it again.
  low.rlim_cur = 20;
  setrlimit(RLIMIT_FSIZE, &low);
  const int code = WriteReport(dir_ / "VEQ.APP", 5);
  // Restored before the checks, as the limit would also hit a log file that the test's own output
  // goes to.
  setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_EQ(code, 101);
  EXPECT_EQ(Slurp(dir_ / "VEQ.APP"), "previous");
  EXPECT_EQ(FilesIn(dir_), 1) << "no temporary file is left";
}

}  // namespace
