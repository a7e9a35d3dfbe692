// Two runs of the board's tests at once on one machine: each takes a user, a folder and ports
// of its own, and removes only what it made, so that both pass.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/forms/application_driver.h"

extern char** environ;

namespace board_test {
namespace {

namespace fs = std::filesystem;

TEST(TwoRuns, AtOnceOnOneMachineBothPass) {
  if (geteuid() != 0) GTEST_SKIP() << "the board's tests need root";
  char self[4096] = {};
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
  char pattern[] = "/tmp/veq-two-runs-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path dir = pattern;
  // A caller through each door, and one whose command is refused: in each run a board is made,
  // called and removed while the other run's board lives.
  char filter[] =
      "--gtest_filter=SshBoard.NoCommandNoShellNoForwarding:"
      "TelnetBoard.ACallerInAWindowOfItsOwnSizeDeliversTheApplication";
  char* argv[] = {self, filter, nullptr};
  pid_t runs[2];
  for (int i = 0; i < 2; ++i) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string out = (dir / std::to_string(i)).string();
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    ASSERT_EQ(posix_spawn(&runs[i], self, &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
  }
  for (int i = 0; i < 2; ++i) {
    int status = 0;
    ASSERT_EQ(waitpid(runs[i], &status, 0), runs[i]);
    const std::string said = forms_test::ReadWholeFile(dir / std::to_string(i));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << said;
    EXPECT_NE(said.find("[  PASSED  ] 2 tests."), std::string::npos) << said;
    EXPECT_EQ(said.find("[  SKIPPED ]"), std::string::npos) << said;
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
}  // namespace board_test
