#include "hosts/terminal/signals.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>

#include "hosts/terminal/terminal_modes.h"
#include "platform/text_file.h"

namespace terminal {
namespace {

// Signals the program answers itself: end requests, suspend and resume, a changed window size.
constexpr int kForwarded[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGCONT, SIGWINCH};
// The stopping signals, each answered as a suspension. Not restarted: a read or a change of the
// line settings from the background fails at once instead of raising the signal again and again.
constexpr int kStopping[] = {SIGTSTP, SIGTTIN, SIGTTOU};
// Every other signal whose default action ends the process restores the terminal in the
// handler and then ends: with 128 + the signal, or, for those whose default action dumps core,
// by that default action. (The real-time signals end the process too; see Install.)
constexpr int kEnding[] = {
    SIGUSR1,   SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGIO,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};
constexpr int kCoreDumping[] = {SIGSEGV, SIGBUS, SIGFPE, SIGABRT, SIGILL, SIGTRAP, SIGSYS, SIGXCPU};
// A write to a closed pipe or beyond the file-size limit fails with an error instead.
constexpr int kIgnored[] = {SIGPIPE, SIGXFSZ};

int g_pipe[2] = {-1, -1};
volatile sig_atomic_t g_end_requests = 0;
volatile sig_atomic_t g_pending = 0;
volatile sig_atomic_t g_continues = 0;  // SIGCONTs that came
// The ending handler's own stack, so that it runs even after a stack overflow.
alignas(16) char g_alternate_stack[64 * 1024];

bool IsEndRequest(int sig) {
  return sig == SIGTERM || sig == SIGHUP || sig == SIGINT || sig == SIGQUIT;
}

void Forward(int sig) {
  int saved = errno;
  if (IsEndRequest(sig)) {
    // A second request while the first is still not taken: the program is stuck. End here.
    g_end_requests = g_end_requests + 1;
    if (g_end_requests > 1) {
      pc::DiscardUnfinishedFile();
      RestoreTerminal();
      _exit(128 + sig);
    }
    // A terminal that takes no output must not hold the program's end back.
    BoundOutputWaits();
  }
  if (sig == SIGCONT) g_continues = g_continues + 1;
  g_pending = 1;
  char byte = static_cast<char>(sig);
  if (write(g_pipe[1], &byte, 1) < 0) {
    // The pipe is full: the same signals are waiting already.
  }
  errno = saved;
}

bool DumpsCore(int sig) {
  for (int core : kCoreDumping)
    if (sig == core) return true;
  return false;
}

void EndOnSignal(int sig) {
  pc::DiscardUnfinishedFile();
  RestoreTerminal();
  if (!DumpsCore(sig)) _exit(128 + sig);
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
  for (int sig : kStopping) Handle(sig, Forward, 0);
  for (int sig : kEnding) Handle(sig, EndOnSignal, SA_RESETHAND | SA_NODEFER | SA_ONSTACK);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig)
    Handle(sig, EndOnSignal, SA_RESETHAND | SA_NODEFER | SA_ONSTACK);
  for (int sig : kCoreDumping) Handle(sig, EndOnSignal, SA_RESETHAND | SA_NODEFER | SA_ONSTACK);
  for (int sig : kIgnored) Handle(sig, SIG_IGN, 0);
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
  if (IsEndRequest(sig)) g_end_requests = 0;
  return sig;
}

bool EndRequested() {
  return g_end_requests > 0;
}

bool StopProcess(int sig) {
  const int continues = g_continues;
  Handle(sig, SIG_DFL, 0);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, sig);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  kill(getpid(), sig);  // stops here until SIGCONT (unless the process group is orphaned)
  Handle(sig, Forward, 0);
  return g_continues != continues;
}

void AwaitForeground(int fd) {
  for (;;) {
    const pid_t foreground = tcgetpgrp(fd);
    if (foreground < 0 || foreground == getpgrp()) return;  // not our terminal, or ours now
    if (!StopProcess(SIGTTOU)) return;  // an orphaned group is not stopped: go on as it is
  }
}

void RemoveSignalHandlers() {
  for (int sig : kForwarded) Handle(sig, SIG_DFL, 0);
  for (int sig : kStopping) Handle(sig, SIG_DFL, 0);
  for (int sig : kEnding) Handle(sig, SIG_DFL, 0);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) Handle(sig, SIG_DFL, 0);
  for (int sig : kCoreDumping) Handle(sig, SIG_DFL, 0);
}

}  // namespace terminal
