// Reports delivered into a folder: each whole application lands there byte for byte as VEQ.APP
// would hold it, under a name of the program's making that no answer can steer, readable by the
// group, never over another report; nothing is left there, nor anywhere else, when the delivery
// fails.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <zip.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "app/program_start.h"
#include "hosts/headless/headless.h"
#include "platform/delivery.h"
#include "tests/forms/application_cases.h"
#include "tests/forms/application_driver.h"

namespace {

namespace fs = std::filesystem;
using namespace forms_test;

// A folder of its own for a test's deliveries, removed after it.
class Folder {
 public:
  Folder() {
    char pattern[] = "/tmp/veq-deliver-XXXXXX";
    path_ = mkdtemp(pattern);
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// Holds the process's umask for a test.
class Umask {
 public:
  explicit Umask(mode_t mask) : saved_(umask(mask)) {}
  ~Umask() { umask(saved_); }

 private:
  mode_t saved_;
};

std::string NamePattern(const std::string& position, const std::string& handle,
                        const std::string& kind = "app") {
  return "[0-9]{8}T[0-9]{6}Z-" + position + "-" + handle + "-[a-z2-7]{8}\\." + kind;
}

mode_t ModeOf(const fs::path& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

const char* const kPositionParts[] = {"ANSi-Artist", "VGA-Artist", "Coder",    "Courier",
                                      "Literature",  "Musician",   "Dist-Site"};

class DeliveryTest : public ::testing::TestWithParam<ApplicationCase> {};

// Whatever the umask, the report is readable by the group and by nobody else.
TEST_P(DeliveryTest, TheReportLandsInTheFolderUnderItsOwnName) {
  const ApplicationCase& c = GetParam();
  Folder folder;
  Umask mask(077);
  headless::Session s(VeqMain, {.Date = c.Date, .DeliverTo = folder.Path().c_str()});
  ASSERT_NO_FATAL_FAILURE(MakeApplication(s, c.Position, c.Answers));
  EXPECT_EQ(FinishRun(s), 0);
  EXPECT_EQ(NamesIn(s.Directory()), std::vector<std::string>{}) << "no VEQ.APP beside it";
  const std::vector<std::string> names = NamesIn(folder.Path());
  ASSERT_EQ(names.size(), 1u);
  char handle[pc::kDeliveryPartSize + 1];
  pc::SafeNamePart(c.Answers[0], handle, sizeof handle);
  EXPECT_TRUE(
      std::regex_match(names[0], std::regex(NamePattern(kPositionParts[c.Position - 1], handle))))
      << names[0];
  EXPECT_EQ(ReadWholeFile(fs::path(folder.Path()) / names[0]), CrLfLines(c.Report));
  EXPECT_EQ(ModeOf(fs::path(folder.Path()) / names[0]), 0640u);
}

INSTANTIATE_TEST_SUITE_P(EveryPosition, DeliveryTest, ::testing::ValuesIn(ApplicationCases()),
                         [](const auto& info) { return std::string(info.param.Name); });

// A folder with a default ACL gives its reports their permissions: here the owner's alone, which
// a mode forced on the report would undo.
TEST(DeliveryAclTest, TheFoldersDefaultAclGivesThePermissions) {
  Folder folder;
  // The xattr form of the default ACL u::rw-,g::---,o::---: version 2, then tag, permissions
  // and id (none) of each entry, little-endian.
  const uint8_t acl[] = {2,    0, 0, 0,                           // version
                         0x01, 0, 6, 0, 0xFF, 0xFF, 0xFF, 0xFF,   // the owner: rw-
                         0x04, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF,   // the group: ---
                         0x20, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};  // others: ---
  if (setxattr(folder.Path().c_str(), "system.posix_acl_default", acl, sizeof acl, 0) != 0)
    GTEST_SKIP() << "no ACLs on " << folder.Path();
  const ApplicationCase& c = ApplicationCases()[1];
  headless::Session s(VeqMain, {.Date = c.Date, .DeliverTo = folder.Path().c_str()});
  ASSERT_NO_FATAL_FAILURE(MakeApplication(s, c.Position, c.Answers));
  EXPECT_EQ(FinishRun(s), 0);
  const std::vector<std::string> names = NamesIn(folder.Path());
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(ModeOf(fs::path(folder.Path()) / names[0]), 0600u);
  EXPECT_EQ(ReadWholeFile(fs::path(folder.Path()) / names[0]), CrLfLines(c.Report));
}

// The same application twice, in the same second: two reports, neither replacing the other.
TEST(DeliveryTwiceTest, ASecondReportNeverReplacesTheFirst) {
  Folder folder;
  const ApplicationCase& c = ApplicationCases()[2];
  for (int run = 0; run < 2; ++run) {
    headless::Session s(VeqMain, {.Date = c.Date, .DeliverTo = folder.Path().c_str()});
    ASSERT_NO_FATAL_FAILURE(MakeApplication(s, c.Position, c.Answers));
    EXPECT_EQ(FinishRun(s), 0);
  }
  const std::vector<std::string> names = NamesIn(folder.Path());
  ASSERT_EQ(names.size(), 2u);
  for (const std::string& name : names)
    EXPECT_EQ(ReadWholeFile(fs::path(folder.Path()) / name), CrLfLines(c.Report)) << name;
}

// A handle typed as a path stays in the folder: the handle's field takes only its letters, and
// the name only letters, digits and dashes of them.
TEST(DeliveryHandleTest, AHandleThatNamesAPathStaysInTheFolder) {
  Folder folder;
  const fs::path inner = fs::path(folder.Path()) / "inner";
  fs::create_directory(inner);
  std::vector<std::string> answers = ApplicationCases()[4].Answers;
  answers[0] = "../../etc/x/..";
  headless::Session s(VeqMain, {.DeliverTo = inner.c_str()});
  ASSERT_NO_FATAL_FAILURE(MakeApplication(s, 5, answers));
  EXPECT_EQ(FinishRun(s), 0);
  EXPECT_EQ(NamesIn(folder.Path()), std::vector<std::string>{"inner"});
  const std::vector<std::string> names = NamesIn(inner);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_TRUE(std::regex_match(names[0], std::regex(NamePattern("Literature", "etcx"))))
      << names[0];
}

// A delivery that fails (the folder gone by then, a full disk) ends the run with the DOS error
// of a report that cannot be written, and leaves nothing anywhere: no copy in the home folder or
// the current one, where the group never looks. The error report, which goes to the operator,
// names the folder and the cause.
struct DeliveryFailureCase {
  const char* Name;
  bool FolderGone;  // else the disk is full
  int ExitCode;
  const char* Cause;
};

void PrintTo(const DeliveryFailureCase& c, std::ostream* os) {
  *os << c.Name;
}

class DeliveryFailureTest : public ::testing::TestWithParam<DeliveryFailureCase> {};

TEST_P(DeliveryFailureTest, EndsWithTheErrorAndLeavesNoCopyAnywhere) {
  const DeliveryFailureCase& c = GetParam();
  const char* home = std::getenv("HOME");
  ASSERT_TRUE(home && fs::is_directory(home));
  for (const auto& e : fs::directory_iterator(home)) fs::remove_all(e.path());
  Folder folder;
  const fs::path target = fs::path(folder.Path()) / "applications";
  fs::create_directory(target);
  const ApplicationCase& a = ApplicationCases()[4];
  headless::Session s(VeqMain, {.Date = a.Date, .DeliverTo = target.c_str()});
  ASSERT_NO_FATAL_FAILURE(OpenForm(s, a.Position));
  AnswerFields(s, a.Position, 0, std::vector<std::string>(a.Answers.begin(), a.Answers.end() - 1));
  ASSERT_TRUE(WaitForField(s, a.Position, a.Answers.size() - 1));
  if (c.FolderGone) fs::remove(target);
  int exit_code = -1;
  {
    std::optional<SmallDisk> small_disk;
    if (!c.FolderGone) small_disk.emplace();
    AnswerFields(s, a.Position, a.Answers.size() - 1, {a.Answers.back()});
    exit_code = s.WaitForExit(20000);
  }
  EXPECT_EQ(exit_code, c.ExitCode);
  EXPECT_EQ(s.ErrorNumber(), c.ExitCode);
  EXPECT_NE(s.ErrorMessage().find(target.string() + ": " + c.Cause), std::string::npos)
      << s.ErrorMessage();
  EXPECT_EQ(s.ErrorMessage().find("kept"), std::string::npos) << s.ErrorMessage();
  EXPECT_EQ(NamesIn(home), std::vector<std::string>{}) << "a copy in the home folder";
  EXPECT_EQ(NamesIn(s.Directory()), std::vector<std::string>{});
  EXPECT_EQ(NamesIn(folder.Path()),
            c.FolderGone ? std::vector<std::string>{} : std::vector<std::string>{"applications"});
  if (!c.FolderGone) {
    EXPECT_EQ(NamesIn(target), std::vector<std::string>{});
  }
}

INSTANTIATE_TEST_SUITE_P(
    Failures, DeliveryFailureTest,
    ::testing::Values(DeliveryFailureCase{"FolderGone", true, 3, "No such file or directory"},
                      DeliveryFailureCase{"FullDisk", false, 101, "File too large"}),
    [](const auto& info) { return std::string(info.param.Name); });

struct SafeCase {
  const char* Text;
  const char* Part;
};

// What an answer can hold becomes letters, digits and single dashes, never a dot, a slash or a
// control character, and never more than 32 characters.
TEST(SafeNamePartTest, KeepsLettersAndDigitsAndJoinsTheRestIntoDashes) {
  const SafeCase kCases[] = {
      {"Pixel Moth", "Pixel-Moth"},
      {"../../etc/passwd", "etc-passwd"},
      {"/", "none"},
      {"", "none"},
      {".........................", "none"},  // 25 dots
      {"a\x1b[2Jb\r\nc\x7f", "a-2Jb-c"},
      {"  -x-  ", "x"},
      {"\xdb\xb2 Caf\x82 \xb2\xdb", "Caf"},  // code page 437 beyond ASCII
      {"abcdefghijklmnopqrstuvwxyz0123456789", "abcdefghijklmnopqrstuvwxyz012345"},
      {"abcdefghijklmnopqrstuvwxyz01234 6789", "abcdefghijklmnopqrstuvwxyz01234"},
  };
  for (const SafeCase& c : kCases) {
    char out[pc::kDeliveryPartSize + 1];
    const size_t n = pc::SafeNamePart(c.Text, out, sizeof out);
    EXPECT_EQ(std::string(out, n), c.Part) << c.Text;
  }
}

// The name's time is UTC; its parts are the label's, cut down, and its end the label's kind.
TEST(DeliveryNameTest, TimePositionHandleSuffixAndKind) {
  char name[pc::kDeliveryNameSize];
  pc::DeliveryName(pc::LabelDelivery("Dist. Site", "../Zero Cool", ".zip"), 771690645, "abcdefgh",
                   name, sizeof name);  // 1994-06-15 14:30:45
  EXPECT_STREQ(name, "19940615T143045Z-Dist-Site-Zero-Cool-abcdefgh.zip");
}

// The folder is given bytes and a label: what the bytes say never names the file.
TEST(DeliveryNameTest, TheBytesNeverNameTheFile) {
  Folder folder;
  const std::string report = CrLfLines(ApplicationCases()[0].Report);
  const pc::DeliveryLabel label = pc::LabelDelivery("Coder", "Acid Burn", ".app");
  const pc::detail::StoreResult done = pc::DeliverText(
      folder.Path().c_str(), label, reinterpret_cast<const uint8_t*>(report.data()), report.size());
  ASSERT_EQ(done.Error, 0) << done.Doing;
  const std::vector<std::string> names = NamesIn(folder.Path());
  ASSERT_EQ(names.size(), 1u);
  EXPECT_TRUE(std::regex_match(names[0], std::regex(NamePattern("Coder", "Acid-Burn"))))
      << names[0];
  EXPECT_EQ(ReadWholeFile(fs::path(folder.Path()) / names[0]), report);
}

// A zip of VEQ.APP holding report and one work, made by libzip at path.
void MakeApplicationZip(const std::string& path, const std::string& report) {
  int error = 0;
  zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(zip, nullptr) << error;
  static const char kWork[] = "\x1b[1mLOGO";
  zip_source_t* text = zip_source_buffer(zip, report.data(), report.size(), 0);
  zip_source_t* work = zip_source_buffer(zip, kWork, sizeof kWork - 1, 0);
  ASSERT_GE(zip_file_add(zip, "VEQ.APP", text, 0), 0);
  ASSERT_GE(zip_file_add(zip, "logo.ans", work, 0), 0);
  ASSERT_EQ(zip_close(zip), 0);
}

// The board's delivery and the web's, of the same application, lie side by side in one folder
// under one naming: time, position, handle, suffix; the report as .app, the zip as .zip.
TEST(DeliveryWebTest, TheBoardAndTheWebShareOneFolderAndOneNaming) {
  Folder folder, work;
  const ApplicationCase& c = ApplicationCases()[2];
  headless::Session s(VeqMain, {.Date = c.Date, .DeliverTo = folder.Path().c_str()});
  ASSERT_NO_FATAL_FAILURE(MakeApplication(s, c.Position, c.Answers));
  EXPECT_EQ(FinishRun(s), 0);
  ASSERT_EQ(NamesIn(folder.Path()).size(), 1u);
  const std::string board = NamesIn(folder.Path())[0];
  const std::string zip = work.Path() + "/application.zip";
  ASSERT_NO_FATAL_FAILURE(MakeApplicationZip(zip, ReadWholeFile(fs::path(folder.Path()) / board)));
  const std::string command =
      "env -i GATEWAY_INTERFACE=CGI/1.1 REQUEST_METHOD=POST CONTENT_TYPE=application/zip "
      "CONTENT_LENGTH=" +
      std::to_string(fs::file_size(zip)) + " VEQAPP_DELIVER=" + folder.Path() +
      " " VEQAPP_RECEIVE_PATH " < " + zip + " > " + work.Path() + "/answer 2>/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_NE(ReadWholeFile(fs::path(work.Path()) / "answer").find("Status: 201"), std::string::npos);
  std::vector<std::string> names = NamesIn(folder.Path());
  ASSERT_EQ(names.size(), 2u);
  std::erase(names, board);
  ASSERT_EQ(names.size(), 1u);
  char handle[pc::kDeliveryPartSize + 1];
  pc::SafeNamePart(c.Answers[0], handle, sizeof handle);
  EXPECT_TRUE(std::regex_match(board, std::regex(NamePattern("Coder", handle)))) << board;
  const std::string web = names[0];
  EXPECT_TRUE(std::regex_match(web, std::regex(NamePattern("Coder", handle, "zip")))) << web;
  EXPECT_EQ(ReadWholeFile(fs::path(folder.Path()) / web), ReadWholeFile(zip));
}

}  // namespace
