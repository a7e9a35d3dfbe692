// Nothing a window test starts outlives it. Each test program takes in every process it starts
// and every one they start in turn (an X server, a window manager, the program, a D-Bus daemon
// that a library launches): it is their subreaper. At its end, one still running fails the test
// program and is ended.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// The parent of a process as /proc tells it; 0 when it has gone.
pid_t ParentOf(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return 0;
  // The name stands in parentheses and may hold anything: the fields follow its last one.
  std::istringstream fields(line.substr(line.rfind(')') + 1));
  char state = 0;
  pid_t parent = 0;
  fields >> state >> parent;
  return state == 'Z' ? 0 : parent;
}

std::vector<pid_t> LivingChildren() {
  while (waitpid(-1, nullptr, WNOHANG) > 0) {
  }
  std::vector<pid_t> children;
  DIR* proc = opendir("/proc");
  if (!proc) return children;
  while (const dirent* entry = readdir(proc)) {
    const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
    if (pid > 0 && ParentOf(pid) == getpid()) children.push_back(pid);
  }
  closedir(proc);
  return children;
}

std::string CommandOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline");
  std::string command((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (char& c : command)
    if (c == '\0') c = ' ';
  return command;
}

class NoProcessLeft : public ::testing::Environment {
 public:
  void SetUp() override {
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0) << "cannot take in what the tests start";
  }
  void TearDown() override {
    // One that is ending on its own has a moment to go.
    std::vector<pid_t> left = LivingChildren();
    for (int waited = 0; !left.empty() && waited < 2000; waited += 50) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      left = LivingChildren();
    }
    for (pid_t pid : left) {
      ADD_FAILURE() << "still running after the tests: " << pid << " " << CommandOf(pid);
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
};

[[maybe_unused]] ::testing::Environment* const kRegistered =
    ::testing::AddGlobalTestEnvironment(new NoProcessLeft);

}  // namespace
