#include "hosts/terminal/terminal_modes.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace terminal {
namespace {

// Room for the modes and for one record per palette entry read at the start (put back one by
// one, for terminals that do not take the palette's reset).
constexpr int kMaxModes = 40;
constexpr size_t kMaxSequence = 48;
// How long a write waits for a terminal that takes no output: in normal running, and once the
// program is ending all writes together (a terminal that has stopped reading must not keep it
// alive, however much is still to write).
constexpr int kOutputWaitMs = 1000;
constexpr int64_t kEndingOutputWaitMs = 100;

struct Mode {
  char On[kMaxSequence];
  char Off[kMaxSequence];
  bool Pushes;  // a push onto one of the terminal's stacks: On again only after Off
};

// Plain static storage: the restore may run inside a signal handler.
Mode g_modes[kMaxModes];
volatile sig_atomic_t g_mode_count = 0;
struct termios g_saved;
volatile sig_atomic_t g_taken = 0;
int g_in_fd = -1, g_out_fd = -1;
int g_out_flags = -1;                      // the output's file status flags at the start
volatile sig_atomic_t g_ending = 0;        // output waits are bounded (BoundOutputWaits)
volatile int64_t g_ending_until_ms = 0;    // ... and all of them end by then
volatile sig_atomic_t g_output_lost = 0;   // a bounded write gave up
volatile sig_atomic_t g_switched_off = 0;  // the Off sequences went out since the last On

int64_t MonotonicMs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// How long a write may still wait for the terminal to take more.
int OutputWaitMs() {
  if (!g_ending) return kOutputWaitMs;
  const int64_t left = g_ending_until_ms - MonotonicMs();
  return left > 0 ? static_cast<int>(left) : 0;
}

void CopySequence(char* to, const char* from) {
  size_t n = from ? std::strlen(from) : 0;
  if (n >= kMaxSequence) n = kMaxSequence - 1;
  std::memcpy(to, from ? from : "", n);
  to[n] = 0;
}

void Record(const char* on, const char* off, bool pushes = false) {
  int n = g_mode_count;
  if (n == kMaxModes) return;
  CopySequence(g_modes[n].On, on);
  CopySequence(g_modes[n].Off, off);
  g_modes[n].Pushes = pushes;
  g_mode_count = n + 1;  // published only when complete
}

void MakeRaw(struct termios& t) {
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                      IXON | IXOFF);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  t.c_cflag |= CS8;
  // A read waits for one byte at least, as the terminal's users expect: the host reads only what
  // its own poll found, and a process that reads the terminal while the program is stopped
  // (SIGSTOP, which leaves these settings in place) waits for a key instead of reading the end
  // of the file, which a shell such as dash takes for the end of its input.
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
}

}  // namespace

bool WriteAll(int fd, const char* data, size_t count) {
  while (count > 0) {
    ssize_t n = write(fd, data, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {  // non-blocking (by someone, or for the end): wait until it takes more
        struct pollfd p = {fd, POLLOUT, 0};
        const int wait = OutputWaitMs();
        if (wait > 0 && poll(&p, 1, wait) > 0) continue;
      }
      if (g_ending) g_output_lost = 1;
      return false;
    }
    if (n == 0) return false;
    data += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

bool EnterRawMode(int in_fd, int out_fd) {
  if (tcgetattr(in_fd, &g_saved) != 0) return false;
  g_in_fd = in_fd;
  g_out_fd = out_fd;
  g_out_flags = fcntl(out_fd, F_GETFL);
  struct termios raw = g_saved;
  MakeRaw(raw);
  if (tcsetattr(in_fd, TCSAFLUSH, &raw) != 0) return false;
  g_taken = 1;
  return true;
}

void ReenterRawMode() {
  if (g_in_fd < 0) return;
  struct termios raw = g_saved;
  MakeRaw(raw);
  tcsetattr(g_in_fd, TCSADRAIN, &raw);
  g_taken = 1;
}

void SwitchOn(const char* on, const char* off) {
  WriteAll(g_out_fd, on, std::strlen(on));
  Record(on, off);
}

void PushOn(const char* on, const char* off) {
  WriteAll(g_out_fd, on, std::strlen(on));
  Record(on, off, true);
}

void RecordRestore(const char* off) {
  Record("", off);
}

void SwitchOnAgain() {
  for (int i = 0; i < g_mode_count; ++i)
    if (g_switched_off || !g_modes[i].Pushes)
      WriteAll(g_out_fd, g_modes[i].On, std::strlen(g_modes[i].On));
  g_switched_off = 0;
}

void SwitchOff() {
  if (!g_taken) return;
  // One write of everything, so that no other output can come between.
  char all[kMaxModes * kMaxSequence + 1];
  size_t len = 0;
  if (g_ending) {
    // A bounded end: the output still queued for a terminal that has stopped reading (the frames
    // it has not taken, which the normal screen is about to replace) is dropped, and output
    // suspended on the line (tcflow: in raw mode no key of the terminal's can suspend it) goes
    // on, so that the way back fits and is what the terminal reads when it reads again. The cut
    // may leave a sequence half sent: CAN ends it, and outside a sequence does nothing.
    tcflush(g_out_fd, TCOFLUSH);
    tcflow(g_out_fd, TCOON);
    all[len++] = '\x18';
  }
  for (int i = g_mode_count - 1; i >= 0; --i) {
    size_t n = std::strlen(g_modes[i].Off);
    std::memcpy(all + len, g_modes[i].Off, n);
    len += n;
  }
  WriteAll(g_out_fd, all, len);
  g_switched_off = 1;
}

void BoundOutputWaits() {
  if (g_out_fd < 0 || g_out_flags < 0) return;
  if (!g_ending) g_ending_until_ms = MonotonicMs() + kEndingOutputWaitMs;
  g_ending = 1;
  // A write blocked in the kernel now (even one restarted after this handler) returns.
  fcntl(g_out_fd, F_SETFL, g_out_flags | O_NONBLOCK);
}

bool OutputLost() {
  return g_output_lost;
}

void RestoreSettings() {
  if (!g_taken) return;
  if (g_ending) {
    // Output that has not drained may never drain: put the settings back at once.
    tcsetattr(g_in_fd, TCSANOW, &g_saved);
    tcflush(g_in_fd, TCIFLUSH);
  } else {
    tcdrain(g_out_fd);
    tcsetattr(g_in_fd, TCSAFLUSH, &g_saved);  // also drops what was typed and not read
  }
  if (g_out_flags >= 0) fcntl(g_out_fd, F_SETFL, g_out_flags);
  g_ending = 0;
  g_taken = 0;
}

// The one way back for every end, signals and crashes included, and for a suspension. What it
// puts back grows by recording (SwitchOn, RecordRestore); nothing here may block for long.
void RestoreTerminal() {
  // From the background a change of the line settings (and, with tostop, a write) raises
  // SIGTTOU: held back here, the terminal is given back all the same.
  sigset_t stops, saved;
  sigemptyset(&stops);
  sigaddset(&stops, SIGTTOU);
  sigaddset(&stops, SIGTTIN);
  sigprocmask(SIG_BLOCK, &stops, &saved);
  BoundOutputWaits();
  SwitchOff();
  RestoreSettings();
  sigprocmask(SIG_SETMASK, &saved, nullptr);
}

void ForgetModes() {
  g_mode_count = 0;
}

bool TerminalTaken() {
  return g_taken;
}

}  // namespace terminal
