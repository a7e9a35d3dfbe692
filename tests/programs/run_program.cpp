/*
 * Runs a child process and gathers its output and exit code under a single deadline. The parent
 * drains both pipes through poll() until they close and then waits for the child, so a full pipe
 * cannot stall it. RunShell takes the same path through /bin/sh, with standard error joined to
 * standard output.
 */
#include "tests/programs/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace programs_test {
namespace {

long NowMs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

}  // namespace

Finished RunWithoutTerminal(const std::string& path, const std::vector<std::string>& args,
                            const RunOptions& options) {
  Finished result;
  int out[2], err[2];
  // The copies dup2 makes lack the close-on-exec flag, so the program keeps 0, 1 and 2 but no
  // spare pipe ends.
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return result;
  std::vector<std::string> env = {"PATH=/usr/bin:/bin", "HOME=/tmp", "TERM=xterm-256color"};
  env.insert(env.end(), options.Env.begin(), options.Env.end());
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    // _exit skips the exit handlers and stdio buffers copied from the parent.
    if (!options.Directory.empty() && chdir(options.Directory.c_str()) != 0) _exit(126);
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    execve(path.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  // With a write end still open here, read() would not report the end of the output.
  close(out[1]);
  close(err[1]);
  struct pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* into[2] = {&result.Out, &result.Err};
  int open_pipes = 2;
  long deadline = NowMs() + options.TimeoutMs;
  while (open_pipes > 0 && NowMs() < deadline) {
    if (poll(fds, 2, 100) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      // A closed pipe may raise POLLHUP alone; the read then gives 0, and fd -1 makes poll() skip
      // the entry.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buffer[4096];
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        into[i]->append(buffer, static_cast<size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_pipes;
      }
    }
  }
  for (struct pollfd& p : fds)
    if (p.fd >= 0) close(p.fd);
  int status = 0;
  // A program can close its outputs and run on; past the deadline it is killed and reaped, and
  // ExitCode stays -1.
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (NowMs() >= deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return result;
    }
    usleep(10000);
  }
  result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

Finished RunShell(const std::string& command, int timeout_ms) {
  return RunWithoutTerminal("/bin/sh", {"-c", command + " 2>&1"},
                            {.Directory = "", .Env = {}, .TimeoutMs = timeout_ms});
}

}  // namespace programs_test
