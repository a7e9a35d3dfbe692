// The report file's permissions, decided as DOS decides them: by the file's own read-only
// mode, whoever runs the program. Each case runs in a child process, as root (when the tests
// run as root) and as an unprivileged user (a child under another uid when root), with the
// signals' default actions: a file-size limit must fail the write, not end the process.
#include <errno.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "hosts/headless/headless.h"
#include "platform/machine.h"
#include "platform/text_file.h"

namespace fs = std::filesystem;

namespace {

constexpr uid_t kUser = 65534;   // the unprivileged user who runs the program
constexpr uid_t kOther = 65533;  // someone else
constexpr char kOld[] = "an older and much longer report that must vanish\r\n";
constexpr char kNew[] = "Nodes: 1\r\nNodes: 2\r\n";

// Flushing to the disk, failing on demand: the program's calls come here.
bool g_sync_fails = false;

}  // namespace

extern "C" int fsync(int fd) {
  if (g_sync_fails) {
    errno = EIO;
    return -1;
  }
  return static_cast<int>(syscall(SYS_fsync, fd));
}

namespace {

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Writes the two-line report to path on a fresh machine; the exit code if the program would
// end, else 0.
int WriteReport(const fs::path& path) {
  headless::VirtualHost host;
  pc::ResetMachine(host, {});
  static pc::TextFile file;
  try {
    pc::AssignFile(file, path.string());
    pc::RewriteFile(file);
    pc::CheckIo();
    for (int16_t i = 1; i <= 2; ++i) {
      pc::WriteText(file, "Nodes: ");
      pc::WriteNumber(file, i);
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

// Runs WriteReport in a child under uid (or as the test's own user when uid is -1), with the
// umask given and, where size_limit is not 0, that file-size limit; its exit code, or 300 when a
// signal ended it.
int WriteReportAs(int uid, const fs::path& path, mode_t mask, rlim_t size_limit, bool sync_fails) {
  pid_t child = fork();
  if (child == 0) {
    g_sync_fails = sync_fails;
    if (uid >= 0 && (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(uid)) != 0 ||
                     setuid(static_cast<uid_t>(uid)) != 0))
      _exit(200);
    umask(mask);
    // Whatever the test runner ignores, the program starts with the default actions.
    signal(SIGXFSZ, SIG_DFL);
    if (size_limit != 0) {
      rlimit limit{};
      getrlimit(RLIMIT_FSIZE, &limit);
      limit.rlim_cur = size_limit;
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(201);
    }
    _exit(WriteReport(path));
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 300;
}

enum class Runner { Root, User };

struct ModeCase {
  const char* Name;
  bool NeedsRoot;  // the setup gives files to other users
  // Prepares the directory d (owned by the writer) and maybe d/VEQ.APP.
  std::function<void(const fs::path& d, uid_t writer)> Setup;
  int ExitAsRoot, ExitAsUser;
  const char* Content;         // what VEQ.APP holds after the run ("" = no file)
  mode_t Mode;                 // its permission bits after the run
  bool InPlaceAsUser = false;  // the user's run rewrites the same file, its owner kept
  mode_t Umask = 022;          // the file creation mask the program runs with
  rlim_t SizeLimit = 0;        // its file-size limit in bytes (0: none)
  bool SyncFails = false;      // flushing a file to the disk fails (EIO), as on a failing disk
};

void PrintTo(const ModeCase& c, std::ostream* os) {
  *os << c.Name;
}

void PrintTo(Runner r, std::ostream* os) {
  *os << (r == Runner::Root ? "root" : "user");
}

void Report(const fs::path& file, mode_t mode, uid_t owner) {
  std::ofstream(file, std::ios::binary) << kOld;
  chmod(file.c_str(), mode);
  if (chown(file.c_str(), owner, owner) != 0 && getuid() == 0) ADD_FAILURE() << "chown";
}

const ModeCase kCases[] = {
    {"ReadOnlyReportIsRefusedAndKept", false,
     [](const fs::path& d, uid_t me) { Report(d / "VEQ.APP", 0444, me); }, 5, 5, kOld, 0444},
    {"PrivateReportStaysPrivate", false,
     [](const fs::path& d, uid_t me) { Report(d / "VEQ.APP", 0600, me); }, 0, 0, kNew, 0600},
    {"GroupReadableReportKeepsItsBits", false,
     [](const fs::path& d, uid_t me) { Report(d / "VEQ.APP", 0640, me); }, 0, 0, kNew, 0640},
    {"NewReportTakesTheUmask", false, [](const fs::path&, uid_t) {}, 0, 0, kNew, 0644},
    {"NewReportTakesAStricterUmask", false, [](const fs::path&, uid_t) {}, 0, 0, kNew, 0600, false,
     077},
    // Kept as it was: the umask takes nothing from a replaced report's bits.
    {"SharedReportKeepsItsWriteBits", false,
     [](const fs::path& d, uid_t me) { Report(d / "VEQ.APP", 0664, me); }, 0, 0, kNew, 0664},
    // A write beyond the file-size limit fails as on a full disk (101): the old report stays and
    // no temporary file is left.
    {"AFileSizeLimitFailsTheWriteAndKeepsTheOldReport", false,
     [](const fs::path& d, uid_t me) { Report(d / "VEQ.APP", 0644, me); }, 101, 101, kOld, 0644,
     false, 022, 8},
    {"AFileSizeLimitLeavesNoNewReport", false, [](const fs::path&, uid_t) {}, 101, 101, "", 0,
     false, 022, 8},
    {"WritableReportInAReadOnlyDirectoryIsRewrittenInPlace", false,
     [](const fs::path& d, uid_t me) {
       Report(d / "VEQ.APP", 0620, me);
       chmod(d.c_str(), 0555);
     },
     0, 0, kNew, 0620, true},
    {"NoReportInAReadOnlyDirectoryCannotBeMade", false,
     [](const fs::path& d, uid_t) { chmod(d.c_str(), 0555); }, 0, 5, "", 0},
    // In a shared folder with the sticky bit another user's report is theirs: neither replaced
    // (which the folder refuses the user) nor written into, by anyone.
    {"SomeoneElsesReportInAStickyDirectoryIsRefused", true,
     [](const fs::path& d, uid_t) {
       Report(d / "VEQ.APP", 0666, kOther);
       if (chown(d.c_str(), 0, 0) != 0) ADD_FAILURE() << "chown";
       chmod(d.c_str(), 01777);
     },
     5, 5, kOld, 0666},
    // The in-place rewrite checks that the whole report fits before it touches the old one.
    {"AnInPlaceRewriteBeyondTheFileSizeLimitKeepsTheOldReport", false,
     [](const fs::path& d, uid_t me) {
       Report(d / "VEQ.APP", 0666, me);
       chmod(d.c_str(), 0555);
     },
     101, 101, kOld, 0666, true, 022, 8},
    // ... and puts the old bytes back when the write fails all the same.
    {"AnInPlaceRewriteThatFailsToReachTheDiskPutsTheOldReportBack", false,
     [](const fs::path& d, uid_t me) {
       Report(d / "VEQ.APP", 0666, me);
       chmod(d.c_str(), 0555);
     },
     101, 101, kOld, 0666, true, 022, 0, true},
    {"AnInPlaceRewriteOfAFileWithAnotherNameIsRefused", false,
     [](const fs::path& d, uid_t me) {
       Report(d / "VEQ.APP", 0666, me);
       fs::create_hard_link(d / "VEQ.APP", d.parent_path() / "other-name");
       chmod(d.c_str(), 0555);
     },
     0, 5, kOld, 0666},
    // Never more than read and write: no execute, set-ID or sticky bits from an old report, and
    // nothing from the target of a link named like it.
    {"AnExecutableSetIdReportGivesAnOrdinaryOne", false,
     [](const fs::path& d, uid_t me) { Report(d / "VEQ.APP", 07775, me); }, 0, 0, kNew, 0664},
    {"ALinkToASetUserIdProgramGivesAnOrdinaryReport", false,
     [](const fs::path& d, uid_t me) {
       Report(d.parent_path() / "program", 04755, me);
       fs::create_symlink(d.parent_path() / "program", d / "VEQ.APP");
     },
     0, 0, kNew, 0644},
    {"SomeoneElsesReportInAReadOnlyDirectoryThatIsNotOursToWrite", true,
     [](const fs::path& d, uid_t) {
       Report(d / "VEQ.APP", 0644, kOther);
       chmod(d.c_str(), 0555);
     },
     0, 5, kOld, 0644},
};

class ReportModes : public testing::TestWithParam<std::tuple<ModeCase, Runner>> {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/veq-modes-XXXXXX";
    base_ = mkdtemp(pattern);
    chmod(base_.c_str(), 0755);
  }
  void TearDown() override {
    std::error_code ec;
    fs::permissions(base_ / "d", fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(base_, ec);
  }
  fs::path base_;
};

TEST_P(ReportModes, DecidedByTheFilesOwnMode) {
  const auto& [c, runner] = GetParam();
  bool root = getuid() == 0;
  if (runner == Runner::Root && !root) GTEST_SKIP() << "needs root";
  if (c.NeedsRoot && !root) GTEST_SKIP() << "needs root to give files to someone else";
  // As root the unprivileged case runs in a child under another uid; otherwise as ourselves.
  int uid = runner == Runner::User && root ? static_cast<int>(kUser) : -1;
  uid_t writer = uid >= 0 ? kUser : getuid();
  const fs::path d = base_ / "d";
  fs::create_directory(d);
  if (chown(d.c_str(), writer, writer) != 0 && root) ADD_FAILURE() << "chown";
  c.Setup(d, writer);

  struct stat before {};
  bool existed = stat((d / "VEQ.APP").c_str(), &before) == 0;
  int code = WriteReportAs(uid, d / "VEQ.APP", c.Umask, c.SizeLimit, c.SyncFails);
  EXPECT_EQ(code, runner == Runner::Root ? c.ExitAsRoot : c.ExitAsUser);
  chmod(d.c_str(), 0755);
  int files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(d)) ++files;
  bool has_report = fs::exists(d / "VEQ.APP");
  const char* content = c.Content;
  // Where root could make the file that the user could not.
  if (runner == Runner::Root && c.ExitAsRoot == 0) content = kNew;
  if (*content == 0) {
    EXPECT_FALSE(has_report);
    EXPECT_EQ(files, 0) << "no temporary file is left";
    return;
  }
  ASSERT_TRUE(has_report);
  EXPECT_EQ(files, 1) << "no temporary file is left";
  EXPECT_EQ(Slurp(d / "VEQ.APP"), content);
  struct stat st;
  ASSERT_EQ(stat((d / "VEQ.APP").c_str(), &st), 0);
  mode_t mode = c.Mode ? c.Mode : 0644;
  EXPECT_EQ(st.st_mode & 07777, mode);
  if (runner == Runner::User && c.InPlaceAsUser) {
    ASSERT_TRUE(existed);
    EXPECT_EQ(st.st_ino, before.st_ino) << "rewritten in place";
    EXPECT_EQ(st.st_uid, before.st_uid);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ReportModes,
                         testing::Combine(testing::ValuesIn(kCases),
                                          testing::Values(Runner::Root, Runner::User)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).Name) +
                                  (std::get<1>(info.param) == Runner::Root ? "AsRoot" : "AsUser");
                         });

}  // namespace
