// The package on this machine: installed, the board opened as the README says, the package
// removed. sshd's configuration is still one sshd takes, the links to the set-up's files are gone
// and the board's account is locked with a shell that refuses. The machine is put back as it
// was: the package purged, the account and its folder removed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/programs/run_program.h"

namespace board_test {
namespace {

namespace fs = std::filesystem;
using programs_test::Finished;

// A command line as root's shell runs it, with the system's programs on the path; dpkg asks
// nothing.
Finished RunShell(const std::string& command) {
  return programs_test::RunShell(
      "PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "
      "DEBIAN_FRONTEND=noninteractive; export PATH DEBIAN_FRONTEND; " +
          command,
      600000);
}

constexpr const char* kApt = "apt-get -o DPkg::Lock::Timeout=900 -y -q ";
constexpr const char* kSnippetLink = "/etc/ssh/sshd_config.d/veqapp.conf";
constexpr const char* kLimitsLink = "/etc/security/limits.d/veqapp.conf";

// Whatever the test put on the machine, taken off again at the end of its scope.
class MachineRestorer {
 public:
  MachineRestorer() {
    char pattern[] = "/tmp/veq-package-XXXXXX";
    folder_ = mkdtemp(pattern);
  }
  ~MachineRestorer() {
    RunShell(std::string(kApt) + "purge veqapp");
    RunShell("userdel veqapp; groupdel veqapp");
    std::error_code ec;
    for (const char* link : {kSnippetLink, kLimitsLink})
      if (fs::is_symlink(link)) fs::remove(link, ec);
    fs::remove_all("/var/lib/veqapp", ec);
    fs::remove_all(folder_, ec);
  }
  const fs::path& Folder() const { return folder_; }

 private:
  fs::path folder_;
};

std::string Field(const std::string& database, int field) {
  Finished run = RunShell("getent " + database + " veqapp | cut -d: -f" + std::to_string(field));
  std::string value = run.Out;
  while (!value.empty() && value.back() == '\n') value.pop_back();
  return value;
}

TEST(PackageRemoval, TakesTheBoardDownAndLeavesSshdWorking) {
  if (geteuid() != 0) GTEST_SKIP() << "installing a package needs root";
  for (const char* tool : {"/usr/sbin/sshd", "/usr/bin/apt-get", "/usr/bin/systemd-sysusers",
                           "/usr/bin/systemd-tmpfiles", "/usr/bin/cpack"})
    if (access(tool, X_OK) != 0) GTEST_SKIP() << tool << " is not installed";
  if (RunShell("dpkg -s veqapp").ExitCode == 0 || RunShell("getent passwd veqapp").ExitCode == 0)
    GTEST_SKIP() << "this machine has a veqapp of its own, which is not the test's to remove";
  if (RunShell("sshd -t").ExitCode != 0)
    GTEST_SKIP() << "this machine's sshd refuses its configuration already";

  MachineRestorer machine;
  const std::string folder = machine.Folder().string();
  Finished made =
      RunShell("cd " + folder +
               " && cpack -G DEB --config " VEQ_BUILD_DIR "/CPackConfig.cmake && ls veqapp_*.deb");
  ASSERT_EQ(made.ExitCode, 0) << made.Out;
  Finished installed =
      RunShell(std::string(kApt) + "install --no-install-recommends " + folder + "/veqapp_*.deb");
  ASSERT_EQ(installed.ExitCode, 0) << installed.Out;

  // The README's set-up of the board, sshd's side (systemctl's steps need a running systemd).
  for (const char* step :
       {"systemd-sysusers veqapp.conf && systemd-tmpfiles --create veqapp.conf", "passwd -d veqapp",
        "ln -s /usr/share/veqapp/board/sshd_config.conf /etc/ssh/sshd_config.d/veqapp.conf",
        "ln -s /usr/share/veqapp/board/limits.conf /etc/security/limits.d/veqapp.conf",
        "sshd -t"}) {
    Finished run = RunShell(step);
    ASSERT_EQ(run.ExitCode, 0) << step << "\n" << run.Out;
  }
  Finished open = RunShell("sshd -T -C user=veqapp,host=caller.invalid,addr=192.0.2.1");
  ASSERT_NE(open.Out.find("\nforcecommand exec /usr/bin/veqapp --deliver"), std::string::npos)
      << open.Out;
  EXPECT_EQ(Field("shadow", 2), "");

  Finished removed = RunShell(std::string(kApt) + "remove veqapp");
  ASSERT_EQ(removed.ExitCode, 0) << removed.Out;
  Finished check = RunShell("sshd -t");
  EXPECT_EQ(check.ExitCode, 0) << check.Out;
  EXPECT_EQ(check.Out, "");
  EXPECT_FALSE(fs::is_symlink(kSnippetLink));
  EXPECT_FALSE(fs::is_symlink(kLimitsLink));
  Finished closed = RunShell("sshd -T -C user=veqapp,host=caller.invalid,addr=192.0.2.1");
  EXPECT_NE(closed.Out.find("\nforcecommand none\n"), std::string::npos) << closed.Out;
  // Locked: a password field that no password matches, and a shell that refuses.
  EXPECT_EQ(Field("shadow", 2).rfind('!', 0), 0u) << Field("shadow", 2);
  EXPECT_EQ(Field("passwd", 7), "/usr/sbin/nologin");

  // Installed again, the account's shell is the board's once more; it stays locked.
  installed =
      RunShell(std::string(kApt) + "install --no-install-recommends " + folder + "/veqapp_*.deb");
  ASSERT_EQ(installed.ExitCode, 0) << installed.Out;
  EXPECT_EQ(Field("passwd", 7), "/usr/libexec/veqapp/veqapp-shell");
  EXPECT_EQ(Field("shadow", 2).rfind('!', 0), 0u) << Field("shadow", 2);
}

}  // namespace
}  // namespace board_test
