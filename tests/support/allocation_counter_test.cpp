// The allocation counter counts in the process it was preloaded into and nowhere else: not in a
// forked child of it, not in a program it starts, not even in one given the counter's variables
// back; and it leaves no trace of itself in the environment it hands on.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/allocation_count.h"

namespace {

// Runs the probe with the counter preloaded; its exit code and what it wrote.
int RunProbe(const veq_test::AllocationCount& counter, std::string& output) {
  int out[2];
  if (pipe(out) != 0) return -1;
  const std::vector<std::string> lines = counter.EnvironmentLines();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    for (const auto& [name, value] : counter.Environment()) setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> arguments = {const_cast<char*>(VEQ_ALLOCATION_PROBE_PATH)};
    for (const std::string& line : lines) arguments.push_back(const_cast<char*>(line.c_str()));
    arguments.push_back(nullptr);
    execv(arguments[0], arguments.data());
    _exit(127);
  }
  close(out[1]);
  char chunk[512];
  for (ssize_t n; (n = read(out[0], chunk, sizeof chunk)) > 0;)
    output.append(chunk, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(AllocationCounter, CountsOnlyInTheProcessItWasPreloadedInto) {
#ifdef VEQ_SANITIZE
  GTEST_SKIP() << "the sanitizers' runtime owns the allocator";
#endif
  veq_test::AllocationCount counter(VEQ_ALLOCATION_COUNTER_PATH, true);
  ASSERT_TRUE(counter.Ok());
  std::string output;
  ASSERT_EQ(RunProbe(counter, output), 0) << output;
  // The probe's own five blocks, none of the 3000 its children made.
  EXPECT_EQ(counter.ByProgram(), 5u);
  EXPECT_LT(counter.Count(), 1000u);
  // Neither program it started found anything of the counter in its environment: the one given
  // the variables back loaded the counter, which took itself out again and did not count.
  const std::string unset =
      "LD_PRELOAD=(none)\nVEQ_ALLOCATION_COUNT=(none)\nVEQ_ALLOCATION_SITES=(none)\n";
  EXPECT_EQ(output, unset + unset);
}

}  // namespace
