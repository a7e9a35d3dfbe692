#include "platform/terminal/signals.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/terminal/terminal_modes.h"

namespace terminal {
namespace {

constexpr int kForwarded[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGTSTP, SIGCONT, SIGWINCH};
constexpr int kCrashes[] = {SIGSEGV, SIGBUS, SIGFPE, SIGABRT, SIGILL};

int g_pipe[2] = {-1, -1};
volatile sig_atomic_t g_end_requests = 0;
volatile sig_atomic_t g_pending = 0;
// The crash handler's own stack, so that it runs even after a stack overflow.
alignas(16) char g_alternate_stack[64 * 1024];

void Forward(int sig) {
  int saved = errno;
  if (sig == SIGTERM || sig == SIGHUP || sig == SIGINT || sig == SIGQUIT) {
    // A second request while the first is still not taken: the program is stuck. End here.
    g_end_requests = g_end_requests + 1;
    if (g_end_requests > 1) {
      RestoreTerminal();
      _exit(128 + sig);
    }
  }
  g_pending = 1;
  char byte = static_cast<char>(sig);
  if (write(g_pipe[1], &byte, 1) < 0) {
    // The pipe is full: the same signals are waiting already.
  }
  errno = saved;
}

void Crash(int sig) {
  RestoreTerminal();
  // The handler was reset on entry: the signal now takes its default action (a core dump).
  signal(sig, SIG_DFL);
  raise(sig);
}

void Handle(int sig, void (*handler)(int), int flags) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = flags;
  sigaction(sig, &sa, nullptr);
}

}  // namespace

bool InstallSignalHandlers() {
  if (g_pipe[0] < 0) {
    if (pipe(g_pipe) != 0) return false;
    for (int fd : g_pipe) {
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
      fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
  }
  stack_t stack{};
  stack.ss_sp = g_alternate_stack;
  stack.ss_size = sizeof g_alternate_stack;
  sigaltstack(&stack, nullptr);
  for (int sig : kForwarded) Handle(sig, Forward, SA_RESTART);
  for (int sig : kCrashes) Handle(sig, Crash, SA_RESETHAND | SA_NODEFER | SA_ONSTACK);
  Handle(SIGPIPE, SIG_IGN, 0);
  return true;
}

int SignalPipe() {
  return g_pipe[0];
}

bool SignalPending() {
  return g_pending;
}

int TakeSignal() {
  if (!g_pending) return 0;
  char byte;
  if (g_pipe[0] < 0 || read(g_pipe[0], &byte, 1) != 1) {
    g_pending = 0;  // a signal coming now sets it again after its byte is in the pipe
    // One may have written its byte between the read and the reset: look once more.
    if (g_pipe[0] < 0 || read(g_pipe[0], &byte, 1) != 1) return 0;
    g_pending = 1;
  }
  int sig = static_cast<unsigned char>(byte);
  if (sig == SIGTERM || sig == SIGHUP || sig == SIGINT || sig == SIGQUIT) g_end_requests = 0;
  return sig;
}

void StopProcess() {
  Handle(SIGTSTP, SIG_DFL, 0);
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
  kill(getpid(), SIGTSTP);  // stops here until SIGCONT (unless the process group is orphaned)
  Handle(SIGTSTP, Forward, SA_RESTART);
}

void RemoveSignalHandlers() {
  for (int sig : kForwarded) Handle(sig, SIG_DFL, 0);
  for (int sig : kCrashes) Handle(sig, SIG_DFL, 0);
}

}  // namespace terminal
