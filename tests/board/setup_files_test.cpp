// The shipped set-up files as their own tools read them: sshd takes the snippet, and for the board
// user (and only for it) the program is forced and every way through the machine is shut;
// systemd finds nothing wrong with the telnet units, their programs and manual pages included.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/board/board.h"
#include "tests/programs/run_program.h"

namespace board_test {
namespace {

namespace fs = std::filesystem;
using programs_test::Finished;
using programs_test::RunShell;

// A fresh temporary folder, removed with what it holds at the end of its scope.
class Folder {
 public:
  Folder() {
    char pattern[] = "/tmp/veq-setup-XXXXXX";
    path_ = mkdtemp(pattern);
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

// sshd's effective settings for a connection of this user, with the snippet included.
Finished EffectiveSettings(const fs::path& dir, const std::string& user) {
  return RunShell("/usr/sbin/sshd -T -f " + (dir / "sshd_config").string() + " -C user=" + user +
                  ",host=caller.invalid,addr=192.0.2.1");
}

TEST(SetupFiles, SshdTakesTheSnippetAndItHoldsForTheBoardUserAlone) {
  if (access("/usr/sbin/sshd", X_OK) != 0)
    GTEST_SKIP() << "/usr/sbin/sshd is not installed (Debian's openssh-server)";
  if (geteuid() != 0) GTEST_SKIP() << "sshd -t reads its host key as root";
  mkdir("/run/sshd", 0755);
  Folder dir;
  ASSERT_EQ(RunShell("ssh-keygen -q -t ed25519 -N '' -f " + (dir.Path() / "key").string()).ExitCode,
            0);
  {
    FILE* config = std::fopen((dir.Path() / "sshd_config").c_str(), "w");
    ASSERT_NE(config, nullptr);
    std::fprintf(config, "HostKey %s\nInclude %s/sshd_config.conf\n", (dir.Path() / "key").c_str(),
                 VEQ_BOARD_DIR);
    std::fclose(config);
  }
  Finished check = RunShell("/usr/sbin/sshd -t -f " + (dir.Path() / "sshd_config").string());
  ASSERT_EQ(check.ExitCode, 0) << check.Out;
  EXPECT_EQ(check.Out, "");

  Finished board = EffectiveSettings(dir.Path(), "veqapp");
  ASSERT_EQ(board.ExitCode, 0) << board.Out;
  for (const char* setting :
       {"\nforcecommand exec " VEQ_INSTALLED_VEQAPP " --deliver /var/lib/veqapp/applications\n",
        "\nauthenticationmethods none\n", "\npermitemptypasswords yes\n", "\npermittty yes\n",
        "\npermituserrc no\n", "\ndisableforwarding yes\n", "\nallowagentforwarding no\n",
        "\nallowtcpforwarding no\n", "\nallowstreamlocalforwarding no\n", "\nx11forwarding no\n",
        "\npermittunnel no\n", "\npermitopen none\n", "\npermitlisten none\n", "\nmaxsessions 1\n",
        "\nunusedconnectiontimeout 30\n", "\nlogingracetime 30\n", "\npersourcemaxstartups 4\n",
        "\npersourcenetblocksize 32:64\n", "\nmaxstartups 10:30:100\n"})
    EXPECT_NE(board.Out.find(setting), std::string::npos) << setting << " missing in\n"
                                                          << board.Out;
  // Another user of the machine keeps the machine's own settings.
  Finished other = EffectiveSettings(dir.Path(), "alice");
  ASSERT_EQ(other.ExitCode, 0) << other.Out;
  EXPECT_NE(other.Out.find("\nforcecommand none\n"), std::string::npos) << other.Out;
  EXPECT_EQ(other.Out.find("\npermitemptypasswords yes\n"), std::string::npos) << other.Out;
  EXPECT_EQ(other.Out.find("\nauthenticationmethods none\n"), std::string::npos) << other.Out;
}

// The board's account has no password: its login shell, which a local su or login and sshd's
// forced command all go through, runs the board's veqapp and never the command it is handed.
TEST(SetupFiles, TheBoardAccountsShellRunsVeqappAndNothingElse) {
  Folder folder;
  ASSERT_TRUE(PlaceSetupFiles(folder.Path(), "veqboardshell"));
  const fs::path ran = folder.Path() / "ran";
  Finished run = RunShell("sh " + (folder.Path() / "veqapp-shell").string() + " -c 'touch " +
                          ran.string() + "' </dev/null 2>&1");
  EXPECT_FALSE(fs::exists(ran)) << "the command was run";
  EXPECT_EQ(run.ExitCode, 1) << run.Out;
  EXPECT_EQ(run.Out.rfind("veqapp: ", 0), 0u) << "veqapp ran, and said why it ended: " << run.Out;
  std::ifstream shipped(VEQ_BOARD_DIR "/sysusers.conf");
  std::string users((std::istreambuf_iterator<char>(shipped)), std::istreambuf_iterator<char>());
  EXPECT_NE(users.find("/veqapp/veqapp-shell\n"), std::string::npos)
      << "the account's shell is veqapp's own: " << users;
  EXPECT_EQ(users.find("/bin/sh"), std::string::npos) << users;
}

TEST(SetupFiles, SystemdFindsNothingWrongWithTheTelnetUnits) {
  if (access("/usr/bin/systemd-analyze", X_OK) != 0)
    GTEST_SKIP() << "systemd-analyze is not installed (Debian's systemd)";
  if (access("/usr/sbin/telnetd", X_OK) != 0)
    GTEST_SKIP() << "the units' telnetd is not installed (Debian's inetutils-telnetd)";
  // The units' manual page where man finds it, as it is once installed.
  Folder man;
  fs::create_directories(man.Path() / "man7");
  fs::copy_file(VEQ_MAN_DIR "/veqapp-board.7.gz", man.Path() / "man7/veqapp-board.7.gz");
  Finished verify = RunShell("MANPATH=" + man.Path().string() +
                             ": systemd-analyze verify " VEQ_BOARD_DIR
                             "/veqapp-telnet.socket " VEQ_BOARD_DIR "/veqapp-telnet@.service");
  EXPECT_EQ(verify.ExitCode, 0) << verify.Out;
  EXPECT_EQ(verify.Out, "");
}

}  // namespace
}  // namespace board_test
