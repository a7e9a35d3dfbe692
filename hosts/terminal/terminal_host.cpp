#include "hosts/terminal/terminal_host.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <syslog.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hosts/terminal/signals.h"
#include "hosts/terminal/terminal_modes.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/display.h"
#include "platform/exit_codes.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "platform/mouse_driver.h"
#include "platform/text_file.h"
#include "platform/vga.h"

namespace terminal {
namespace {

constexpr uint64_t kBellGapMicros = 100000;
constexpr uint64_t kQueryTimeoutMicros = 300000;
// The end asks the device attributes again of a terminal that answered them at the start, to
// read and drop what it still sends before the answer: it waits twice as long as the start's
// answer took and a little more, within a bound. Answers to the start still owed at the end are
// waited for within the same bound from when the start asked.
constexpr uint64_t kDrainMarginMicros = 100000;
constexpr uint64_t kDrainBoundMicros = 2000000;
// Ctrl-C twice in a row within this time ends the program as SIGINT does.
constexpr uint64_t kCtrlCTwiceMicros = 1000000;
// The idle limit's warning stands on the last row for its last minute.
constexpr uint64_t kIdleWarningMicros = 60000000;
constexpr int kExitIdle = 124;
constexpr char kIdleWarning[] =
    " No key for a while: press a key within a minute, or the line is closed. ";
// In delivery mode the caller's last line, once the terminal is theirs again, held until a key
// or for a few seconds before the line closes. It names no path.
constexpr char kDelivered[] = "Your application was received by the VeQ group. Thank you!";
constexpr char kNotDelivered[] = "Your application could not be delivered. Please try again later.";
constexpr uint64_t kClosingLineMicros = 5000000;

uint64_t MonotonicMicros() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

// Whether standard error is the caller's terminal (the one standard output is), as under sshd
// and telnetd, where what it says is shown to the caller.
bool ErrorsGoToTheCaller() {
  struct stat err, out;
  return fstat(STDERR_FILENO, &err) == 0 && fstat(STDOUT_FILENO, &out) == 0 &&
         S_ISCHR(err.st_mode) && isatty(STDERR_FILENO) && err.st_rdev == out.st_rdev;
}

// Why a delivery failed, for the board's operator: in the system log, which the journal keeps,
// and on standard error where that is not the caller's terminal (redirected by the operator).
void TellOperator(int error_number, const char* message) {
  openlog("veqapp", LOG_PID, LOG_USER);
  syslog(LOG_ERR, "an application could not be delivered (error %d): %s", error_number, message);
  closelog();
  if (!ErrorsGoToTheCaller())
    std::fprintf(stderr, "veqapp: an application could not be delivered (error %d): %s\n",
                 error_number, message);
}

}  // namespace

// Where typed keys go: held back while the start-up queries are answered (the PC does not run
// yet), into the PC's keyboard while the program runs, nowhere once it has ended.
enum class KeyPhase : uint8_t { Starting, Running, Ended };

struct TerminalHost::State {
  KeyPhase Phase = KeyPhase::Starting;
  DecodedKey EarlyKeys[pc::kKeyBufferSize];
  bool EarlyPasted[pc::kKeyBufferSize] = {};
  int EarlyCount = 0;
  uint32_t PasteNumber = 0;   // the paste whose keys came last
  uint32_t PasteFlushes = 0;  // the program's keyboard flushes when that paste began
  bool CtrlCLast = false;     // the last key typed was Ctrl-C, at CtrlCMicros
  uint64_t CtrlCMicros = 0;
  bool CtrlCTwice = false;  // ... and a second one came within the second: the end
  Frame Last{};
  bool HaveLast = false;
  bool Pending = false;  // a changed screen waits for the next frame
  bool ForceFull = false;
  uint64_t PresentedFrame = 0;
  bool HavePresented = false;
  uint64_t LastBell = 0;
  bool HaveBell = false;
  bool InputDelivered = false;
  bool SkipContinue = false;
  bool KeyAfterEnd = false;  // a key came once the program had ended
};

TerminalHost::TerminalHost(int in_fd, int out_fd, const TerminalInfo& info,
                           const RunSettings& settings)
    : s_(std::make_unique<State>()),
      in_(in_fd),
      out_(out_fd),
      info_(info),
      idle_limit_(settings.IdleLimitMicros) {
  // The locale decides where it names UTF-8; else the terminal, asked at the start, or without
  // its answer code page 437, as the terminals of boards read.
  negotiation_.Charset =
      settings.Charset == Glyphs::Automatic && LocaleSaysUtf8() ? Glyphs::Utf8 : settings.Charset;
  out_buffer_.reserve(256 * 1024);
  renderer_.Configure(info.Caps);
  tzset();  // the time zone read now: the date's look-up later allocates nothing
}

TerminalHost::~TerminalHost() = default;

uint64_t TerminalHost::NowMicros() {
  return MonotonicMicros();
}

pc::HostDate TerminalHost::Today() {
  return pc::LocalDate();
}

void TerminalHost::RuntimeError(int error_number, const char* message) {
  error_number_ = error_number;
  error_message_ = message ? message : "";
}

void TerminalHost::Sound(uint16_t hz) {
  if (hz == 0) return;
  uint64_t now = NowMicros();
  if (s_->HaveBell && now - s_->LastBell < kBellGapMicros) return;
  s_->HaveBell = true;
  s_->LastBell = now;
  WriteAll(out_, "\a", 1);
}

bool TerminalHost::Write(const std::string& bytes) {
  // Output the terminal did not take leaves its screen unknown: draw it whole next time.
  const bool all = WriteAll(out_, bytes.data(), bytes.size());
  if (!all) renderer_.Invalidate();
  return all;
}

void TerminalHost::Measure() {
  struct winsize ws {};
  int columns = kScreenColumns, rows = kScreenRows;
  if (ioctl(out_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
    columns = ws.ws_col;
    rows = ws.ws_row;
  }
  renderer_.Resize(columns, rows);
  s_->ForceFull = true;
}

// --- input ---

// Typed keys go into the PC's 15-key buffer, pasted ones into its paste queue; a key dropped
// because there is no room sounds the PC's beep, which here is the bell.
void TerminalHost::Key(const DecodedKey& key) {
  State& s = *s_;
  const bool pasted = decoder_.InPaste();
  if (EndRequested()) return;        // the program is ending: nothing more is acted on, no bell
  if (s.Phase == KeyPhase::Ended) {  // only the closing line waits for it
    s.KeyAfterEnd = true;
    return;
  }
  // A way out that the program never sees: a second Ctrl-C right after the first (which the
  // program has as its key) ends it as SIGINT does. It works at the size notice too.
  if (!pasted) {
    const bool ctrl_c = key.Character == 3;
    const uint64_t now = NowMicros();
    if (ctrl_c && s.CtrlCLast && now - s.CtrlCMicros < kCtrlCTwiceMicros) {
      s.CtrlCTwice = true;
      return;
    }
    s.CtrlCLast = ctrl_c;
    s.CtrlCMicros = now;
  }
  if (renderer_.TooSmall()) return;  // typed at a notice, not at the screen: not acted on blind
  if (s.Phase == KeyPhase::Starting) {
    if (s.EarlyCount == pc::kKeyBufferSize) return;
    s.EarlyPasted[s.EarlyCount] = pasted;
    s.EarlyKeys[s.EarlyCount++] = key;
    return;
  }
  if (s.Phase != KeyPhase::Running) return;
  s.InputDelivered = true;
  pc::SetShiftFlags(key.Shift);
  if (!pasted) {
    if (!pc::PushKey(key.Character, key.ScanCode)) Sound(pc::kKeyDroppedHz);
    return;
  }
  if (decoder_.PasteNumber() != s.PasteNumber) {
    s.PasteNumber = decoder_.PasteNumber();
    s.PasteFlushes = pc::KeyboardFlushes();
  }
  // The program flushed the keyboard while this paste was still coming in: the rest of it goes
  // too, as it would have gone had all of it come before the flush.
  if (pc::KeyboardFlushes() != s.PasteFlushes) return;
  if (!pc::PushPastedKey(key.Character, key.ScanCode)) Sound(pc::kKeyDroppedHz);
}

void TerminalHost::Mouse(const DecodedMouse& mouse) {
  if (renderer_.TooSmall()) return;  // the screen is not there to point at
  int column = std::clamp(mouse.Column - renderer_.OriginColumn(), 0, kScreenColumns - 1);
  int row = std::clamp(mouse.Row - renderer_.OriginRow(), 0, kScreenRows - 1);
  pc::SetShiftFlags(mouse.Shift);
  // The top-left pixel of the cell (a cell is 8 x 16 pixels): the driver's cell is this cell.
  pc::ReportPointer(column * 8, row * 16, mouse.Buttons);
  s_->InputDelivered = true;
}

// The terminal's answers go to the negotiation; one that changes how the screen is drawn, coming
// late, has it drawn again whole.
void TerminalHost::Reply(const DecodedReply& reply) {
  if (!TakeAnswer(negotiation_, info_, reply, NowMicros(), s_->Phase != KeyPhase::Ended)) return;
  renderer_.Configure(info_.Caps);
  s_->ForceFull = true;
}

// The keys that came before the program ran, once it runs.
bool TerminalHost::DeliverKeys() {
  State& s = *s_;
  if (s.Phase != KeyPhase::Starting) return false;
  s.Phase = KeyPhase::Running;
  for (int i = 0; i < s.EarlyCount; ++i) {
    pc::SetShiftFlags(s.EarlyKeys[i].Shift);
    if (s.EarlyPasted[i])
      pc::PushPastedKey(s.EarlyKeys[i].Character, s.EarlyKeys[i].ScanCode);
    else
      pc::PushKey(s.EarlyKeys[i].Character, s.EarlyKeys[i].ScanCode);
  }
  bool any = s.EarlyCount > 0;
  s.EarlyCount = 0;
  return any;
}

int TerminalHost::ReadInput() {
  uint8_t bytes[4096];
  int total = 0;
  for (;;) {
    // A request to end is taken before anything more is read.
    if (EndRequested()) return total;
    // Only what is there is read (a read waits for a byte in raw mode): the first read follows
    // the caller's poll, every further one a poll of its own.
    if (total > 0) {
      struct pollfd more = {in_, POLLIN, 0};
      if (poll(&more, 1, 0) <= 0) return total;
    }
    ssize_t n = read(in_, bytes, sizeof bytes);
    // A stopping signal interrupts the read: taken at once.
    if (n < 0 && errno == EINTR && SignalPending()) return total;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return total;
    if (n < 0) return -1;  // EIO: the terminal has gone
    if (n == 0) return total;
    last_input_ = NowMicros();
    decoder_.Feed(bytes, static_cast<size_t>(n), last_input_, *this);
    total += static_cast<int>(n);
    if (static_cast<size_t>(n) < sizeof bytes) return total;
  }
}

// --- output ---

void TerminalHost::Present(bool force) {
  State& s = *s_;
  Frame frame;
  CaptureFrame(frame);
  ShowIdleWarning(frame);
  force |= s.ForceFull;
  if (!force && s.HaveLast && std::memcmp(&frame, &s.Last, sizeof frame) == 0) {
    s.Pending = false;
    return;
  }
  // At most one picture per frame of the virtual display.
  uint64_t number = pc::FrameNumber();
  if (!force && s.HavePresented && number == s.PresentedFrame) {
    s.Pending = true;
    return;
  }
  out_buffer_.clear();
  renderer_.Render(frame, out_buffer_);
  const bool whole = Write(out_buffer_);
  s.PresentedFrame = number;
  s.HavePresented = true;
  s.ForceFull = false;
  // A picture the terminal did not take whole is drawn again at the next frame, so that a
  // program asleep for input does not leave a screen half drawn.
  s.Last = frame;
  s.HaveLast = whole;
  s.Pending = !whole;
}

// --- signals ---

void TerminalHost::Suspend(int sig) {
  RestoreTerminal();
  StopProcess(sig);
  Resume();
  s_->SkipContinue = true;  // the SIGCONT that woke us is taken care of
}

void TerminalHost::Resume() {
  AwaitForeground(in_);  // continued in the background (bg): stopped again until it is not
  ReenterRawMode();
  SwitchOnAgain();
  decoder_.Reset();
  Measure();
  renderer_.Invalidate();
  Present(true);
}

void TerminalHost::TakeSignals() {
  if (s_->CtrlCTwice) {
    end_signal_ = SIGINT;
    pc::EndProgram(128 + SIGINT);
  }
  if (!SignalPending()) return;
  while (int sig = TakeSignal()) {
    switch (sig) {
      case SIGWINCH:
        Measure();
        Present(true);
        break;
      case SIGTSTP:
      case SIGTTIN:
      case SIGTTOU:
        Suspend(sig);
        break;
      case SIGCONT:  // continued after a stop from outside: take the terminal again
        if (!s_->SkipContinue) Resume();
        s_->SkipContinue = false;
        break;
      default:  // SIGTERM, SIGHUP, SIGINT, SIGQUIT: the end, with 128 + the signal
        end_signal_ = sig;
        pc::EndProgram(128 + sig);
    }
  }
}

// --- the idle limit ---

uint64_t TerminalHost::CheckIdle(uint64_t now) {
  if (idle_limit_ == 0) return pc::kNoDeadline;
  const uint64_t end = last_input_ + idle_limit_;
  if (now >= end) {
    idle_ended_ = true;
    pc::EndProgram(kExitIdle);
  }
  const uint64_t warn = end - std::min(idle_limit_, kIdleWarningMicros);
  return now >= warn ? end : warn;
}

// In the idle limit's last minute, its warning stands on the last row, over the screen: drawn by
// the host, as the PC's own screen knows nothing of it.
void TerminalHost::ShowIdleWarning(Frame& frame) {
  if (idle_limit_ == 0 || NowMicros() + kIdleWarningMicros < last_input_ + idle_limit_) return;
  uint8_t* row = frame.Text + (kScreenRows - 1) * kScreenColumns * 2;
  constexpr int kLength = sizeof kIdleWarning - 1;
  static_assert(kLength <= kScreenColumns);
  for (int column = 0; column < kScreenColumns; ++column) {
    const int at = column - (kScreenColumns - kLength) / 2;
    row[column * 2] = at >= 0 && at < kLength ? static_cast<uint8_t>(kIdleWarning[at]) : ' ';
    row[column * 2 + 1] = 0x4F;  // bright white on red
  }
}

void TerminalHost::Wait(uint64_t deadline_micros) {
  State& s = *s_;
  s.InputDelivered = false;
  bool delivered = DeliverKeys();
  for (;;) {
    TakeSignals();
    const uint64_t idle = CheckIdle(NowMicros());
    Present(false);
    uint64_t now = NowMicros();
    if (delivered || s.InputDelivered || now >= deadline_micros) return;
    uint64_t until = std::min(deadline_micros, idle);
    if (s.Pending) {
      uint64_t next = pc::HostMicrosOfFrame(pc::FrameNumber() + 1);
      until = std::min(until, std::max(next, now + 1));
    }
    if (uint64_t d = decoder_.Deadline()) until = std::min(until, d);
    struct pollfd fds[2] = {{in_, POLLIN, 0}, {SignalPipe(), POLLIN, 0}};
    uint64_t wait = until > now ? until - now : 0;
    struct timespec ts = {static_cast<time_t>(wait / 1000000),
                          static_cast<long>(wait % 1000000) * 1000};
    // With no deadline at all only input or a signal wakes the host.
    int n = ppoll(fds, 2, until == pc::kNoDeadline ? nullptr : &ts, nullptr);
    if (n > 0 && fds[1].revents) TakeSignals();  // before any more input
    if (n > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
      int got = ReadInput();
      // Readable, but nothing to read: the other side has closed.
      if (got < 0 || (got == 0 && (fds[0].revents & (POLLHUP | POLLERR)))) {
        end_signal_ = SIGHUP;  // the terminal has gone: as if it had hung up
        pc::EndProgram(128 + SIGHUP);
      }
      TakeSignals();  // Ctrl-C twice among what was read
    }
    decoder_.Expire(NowMicros(), *this);
  }
}

// --- start and end ---

void TerminalHost::AwaitDeviceAttributes(uint64_t timeout_micros, bool keep_input) {
  negotiation_.DeviceAttributesSeen = false;
  uint64_t end = NowMicros() + timeout_micros;
  while (!negotiation_.DeviceAttributesSeen) {
    uint64_t now = NowMicros();
    if (now >= end) break;
    struct pollfd fd = {in_, POLLIN, 0};
    int ms = static_cast<int>((end - now + 999) / 1000);
    int n = poll(&fd, 1, ms);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || ReadInput() <= 0) break;
    if (fd.revents & POLLHUP) break;
  }
  if (!keep_input) s_->EarlyCount = 0;
}

bool TerminalHost::Start() {
  AwaitForeground(in_);  // started in the background: taken once in the foreground
  if (!EnterRawMode(in_, out_)) return false;
  // The alternate screen first: a terminal that prints the queries it does not know prints
  // them there, and the user's own screen keeps nothing of them.
  SwitchOn("\x1b[?1049h", "\x1b[?1049l");
  // A terminal without an alternate screen (GNU screen by default, the Linux console) keeps the
  // last frame: it is cleared before the end's text.
  RecordRestore("\x1b[H\x1b[2J");
  RecordRestore("\x1b[0m");
  if (info_.Queries) {
    // The window title, the one before it kept on the terminal's stack of titles.
    PushOn("\x1b[22;2t", "\x1b[23;2t");
    SwitchOn("\x1b]2;VeQ Application Generator\x1b\\", "");
    AskTerminal(negotiation_, out_, info_, decoder_, NowMicros());
    AwaitDeviceAttributes(kQueryTimeoutMicros, true);
  }
  ChooseFromAnswers(negotiation_, info_, decoder_);
  renderer_.Configure(info_.Caps);
  SwitchOn("\x1b[?7l", "\x1b[?7h");        // no automatic wrap at the last column
  SwitchOn("\x1b[?2004h", "\x1b[?2004l");  // bracketed paste
  if (info_.Mouse)                         // buttons, motion with and without buttons, SGR encoding
    SwitchOn("\x1b[?1000h\x1b[?1003h\x1b[?1006h", "\x1b[?1006l\x1b[?1003l\x1b[?1000l");
  if (info_.Caps.SynchronizedUpdate) RecordRestore("\x1b[?2026l");
  Measure();
  last_input_ = NowMicros();
  return true;
}

// The line on the normal screen, still in raw mode, until a key, the time, or a signal (an end
// request, a dropped line).
void TerminalHost::HoldClosingLine(const char* line) {
  State& s = *s_;
  char text[128];
  const int length = std::snprintf(text, sizeof text, "\r%s\r\n", line);
  WriteAll(out_, text, static_cast<size_t>(std::clamp(length, 0, int{sizeof text} - 1)));
  s.KeyAfterEnd = false;
  const uint64_t end = NowMicros() + kClosingLineMicros;
  for (uint64_t now = NowMicros(); !s.KeyAfterEnd && now < end; now = NowMicros()) {
    uint64_t until = end;
    if (uint64_t d = decoder_.Deadline()) until = std::min(until, std::max(d, now));
    struct pollfd fds[2] = {{in_, POLLIN, 0}, {SignalPipe(), POLLIN, 0}};
    const int n = poll(fds, 2, static_cast<int>((until - now + 999) / 1000));
    if (n < 0 && errno == EINTR) continue;
    if (n > 0 && fds[1].revents) {
      while (int sig = TakeSignal())
        if (sig != SIGWINCH && sig != SIGCONT) return;
    }
    if (n > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
      const int got = ReadInput();
      if (got < 0 || (got == 0 && (fds[0].revents & (POLLHUP | POLLERR)))) return;  // gone
    }
    decoder_.Expire(NowMicros(), *this);
  }
}

void TerminalHost::Finish(bool print_final_screen, const char* closing_line) {
  if (!TerminalTaken()) return;
  // The modes go off first, still in raw mode, so that the answer to one more query can be read:
  // everything the terminal sent before it (keys, mouse reports) is then read and dropped.
  SwitchOff();
  s_->Phase = KeyPhase::Ended;  // what the terminal still sends is read and dropped
  if (closing_line && end_signal_ != SIGHUP && !OutputLost()) HoldClosingLine(closing_line);
  // A terminal that has stopped taking output would not answer either, nor would one that did
  // not answer at the start: its answer could come after the end, typed into the shell.
  if (info_.Queries && end_signal_ != SIGHUP && !OutputLost()) {
    const Negotiation& n = negotiation_;
    const uint64_t now = NowMicros(), bound = now + kDrainBoundMicros;
    // An end that came before the answers to the start's queries (a slow link, an early Ctrl-C
    // or SIGTERM) reads and drops them as they come, up to the last, the device attributes: as
    // long after the queries went out as the end's own query may be waited for.
    const uint64_t owed_until = n.AttributesAskedMicros + kDrainBoundMicros;
    if (n.AttributesTook == 0 && now < owed_until) AwaitDeviceAttributes(owed_until - now, false);
    const uint64_t took = n.AttributesTook, later = NowMicros();
    if (took != 0 && later < bound) {
      WriteAll(out_, "\x1b[c", 3);
      AwaitDeviceAttributes(std::min(2 * took + kDrainMarginMicros, bound - later), false);
    }
  }
  RestoreSettings();
  ForgetModes();
  RemoveSignalHandlers();
  if (!print_final_screen) return;
  // As on a PC, where the last screen stays: its text, without the trailing blanks.
  const uint8_t* text = pc::CurrentDisplay().Text;
  char lines[kScreenRows * (kScreenColumns * 3 + 1)];
  size_t length = 0, keep = 0;
  for (int row = 0; row < kScreenRows; ++row) {
    const size_t row_start = length;
    size_t row_keep = row_start;
    for (int column = 0; column < kScreenColumns; ++column) {
      uint8_t c = text[(row * kScreenColumns + column) * 2];
      char32_t u = c == 0xFF ? U' ' : pc::kCp437ToUnicode[c];
      if (info_.Caps.Cp437)
        lines[length++] = static_cast<char>(u == ' ' ? ' ' : pc::Cp437Byte(c));
      else
        length += static_cast<size_t>(pc::EncodeUtf8(u, lines + length));
      if (u != ' ') row_keep = length;
    }
    length = row_keep;
    lines[length++] = '\n';
    if (row_keep > row_start) keep = length;
  }
  WriteAll(out_, lines, keep);
}

int RunInTerminal(void (*entry)(), const RunSettings& settings) {
  const char* term = std::getenv("TERM");
  ColourChoice choice = ColourChoice::Auto;
  const char* colours = settings.Colours;
  const char* asked = colours ? colours : std::getenv("VEQAPP_COLOURS");
  if (asked && *asked && !ParseColourChoice(asked, choice)) {
    std::fprintf(stderr, "veqapp: %s '%s' is not one of direct, palette, 256, 16\n",
                 colours ? "--colours" : "VEQAPP_COLOURS", asked);
    return pc::kExitUsage;
  }
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fputs("veqapp: this program needs a terminal: its input and output must both be one.\n",
               stderr);
    return 1;
  }
  if (!term || !*term || std::strcmp(term, "dumb") == 0) {
    std::fprintf(stderr,
                 "veqapp: %s cannot show a full screen; please run veqapp in a terminal "
                 "emulator such as xterm.\n",
                 term && *term ? "this terminal (TERM=dumb)" : "a terminal without TERM set");
    return 1;
  }
  TerminalInfo info = DetectTerminal(term, std::getenv("COLORTERM"), std::getenv("STY"));
  info.Colours = choice;
  auto host = std::make_unique<TerminalHost>(STDIN_FILENO, STDOUT_FILENO, info, settings);
  if (!InstallSignalHandlers() || !host->Start()) {
    RestoreTerminal();
    std::fputs("veqapp: cannot take the terminal.\n", stderr);
    return 1;
  }
  pc::MachineConfig config;
  config.MousePresent = host->Info().Mouse;
  config.VgaDisplayQueries = false;  // no loadable font: the attribute pointer
  config.DeliverTo = settings.DeliverTo;
  int code = pc::RunProgram(*host, config, entry);
  bool normal_end = host->EndSignal() == 0 && host->ErrorNumber() == 0 && !host->IdleEnded();
  // In delivery mode the caller learns whether the application arrived, in words of the board's
  // own; the cause of a failure goes to the operator.
  const bool delivering = settings.DeliverTo != nullptr;
  const char* closing = !delivering                ? nullptr
                        : host->ErrorNumber() != 0 ? kNotDelivered
                        : pc::ReportDelivered()    ? kDelivered
                                                   : nullptr;
  host->Finish(normal_end, closing);
  if (host->IdleEnded())
    std::fputs("veqapp: nothing was pressed for the idle limit: the line is closed.\n", stderr);
  if (host->ErrorNumber() != 0 && delivering)
    TellOperator(host->ErrorNumber(), host->ErrorMessage().c_str());
  else if (host->ErrorNumber() != 0)
    std::fprintf(stderr, "Runtime error %d: %s\n", host->ErrorNumber(),
                 host->ErrorMessage().c_str());
  return code;
}

}  // namespace terminal
