/*
 * Runs a program in a pseudo-terminal and plays the terminal at its other end. Bytes read from the
 * master side go through Feed into a libvterm emulator, and the queries about cells, cursor and
 * properties are answered from what that emulator holds. Replies travel the other way through
 * WriteMaster: the emulator's own, those for the palette, and scripted ones matched against the
 * raw output. Nothing runs in the background: output is taken in only while Pump runs, mostly from
 * inside the wait methods, so a test has to wait before it looks. The exit of the intermediate
 * shell is recorded once, in exited_ and status_, and many methods depend on that pair.
 */
#include "tests/hosts/terminal/pty_terminal.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <utmp.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/cp437.h"

namespace terminal_test {
namespace {

// Monotonic time, so that a change of the system clock cannot stretch or cut a timeout.
uint64_t NowMs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
}

void AppendUtf8(char32_t c, std::string& out) {
  char bytes[4];
  out.append(bytes, static_cast<size_t>(pc::EncodeUtf8(c, bytes)));
}

}  // namespace

// The emulator is complete before the fork, so the program's first byte already meets the right
// size, modes and palette.
PtyTerminal::PtyTerminal(const std::string& program_path, const PtyOptions& options)
    : answer_(options.AnswerQueries),
      palette_queries_(options.PaletteQueries),
      palette_reset_(options.PaletteReset),
      linux_(options.LinuxConsole),
      cursor_colour_reset_(options.CursorColourReset),
      answers_(options.Answers),
      answers_delay_ms_(options.AnswersDelayMs) {
  directory_ = options.Directory;
  if (directory_.empty()) {
    char pattern[] = "/tmp/veq-pty-XXXXXX";
    directory_ = mkdtemp(pattern);
    // Marks the directory for removal in the destructor; one given by the caller is left in place.
    own_directory_ = true;
  }
  vt_ = vterm_new(options.Rows, options.Columns);
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_enable_altscreen(screen_, options.AltScreen ? 1 : 0);
  callbacks_.settermprop = OnTermProp;
  callbacks_.bell = OnBell;
  vterm_screen_set_callbacks(screen_, &callbacks_, this);
  // The reset comes after the callbacks are set, so the cursor properties it establishes reach
  // OnTermProp too.
  vterm_screen_reset(screen_, 1);
  vterm_output_set_callback(vt_, OnOutput, this);
  VTermState* state = vterm_obtain_state(vt_);
  // Taken before any input, this copy is what OSC 104 and the Linux console's reset go back to.
  for (int i = 0; i < 16; ++i) vterm_state_get_palette_color(state, i, &initial_palette_[i]);
  if (linux_) vterm_state_set_bold_highbright(state, 1);
  // These bytes skip Feed and output_, and OnOsc is not installed yet, so they neither count as
  // program output nor change the palette through OSC 4.
  vterm_input_write(vt_, options.Before.data(), options.Before.size());
  fallbacks_.osc = OnOsc;
  vterm_screen_set_unrecognised_fallbacks(screen_, &fallbacks_, this);

  struct winsize ws {};
  // The size the kernel reports may differ on purpose from the emulator's; 0 means the same.
  ws.ws_col =
      static_cast<unsigned short>(options.PtyColumns ? options.PtyColumns : options.Columns);
  ws.ws_row = static_cast<unsigned short>(options.PtyRows ? options.PtyRows : options.Rows);
  int slave = -1;
  openpty(&master_, &slave, nullptr, nullptr, &ws);
  // The settings before the program has touched them, for comparison with those it leaves behind.
  tcgetattr(master_, &initial_);
  // As under a shell: the program runs as the foreground job of the terminal's session, its
  // parent (a small job-control shell) in the same session, so that it can be stopped.
  // The shell ends with the program's exit code, or 128 + the signal that ended it, as a shell
  // does; the program's own wait status comes through end_pipe, closed at the program's exec.
  int pid_pipe[2], go_pipe[2], end_pipe[2];
  // pid_pipe brings the program's process id to the harness; go_pipe holds the program back until
  // the shell has made it the foreground job.
  if (pipe(pid_pipe) != 0 || pipe(go_pipe) != 0 || pipe2(end_pipe, O_CLOEXEC) != 0) return;
  shell_ = fork();
  if (shell_ == 0) {
    close(master_);
    close(pid_pipe[0]);
    close(end_pipe[0]);
    // Starts a new session with the slave as its controlling terminal and as standard input,
    // output and error. Each step that can fail from here to the exec has an exit code of its own
    // or shares one with its neighbour (121 to 127), which tells a failed start from a program's
    // result.
    if (login_tty(slave) != 0) _exit(125);
    pid_t program = fork();
    if (program == 0) {
      // Done here and again in the shell, so the group exists whichever of the two processes runs
      // first.
      setpgid(0, 0);
      char go;
      // Without this wait the program could use the terminal while still a background job and be
      // stopped by SIGTTIN or SIGTTOU.
      if (read(go_pipe[0], &go, 1) != 1) _exit(124);
      if (chdir(directory_.c_str()) != 0) _exit(126);
      setenv("TERM", options.Term.c_str(), 1);
      if (options.ColorTerm.empty())
        unsetenv("COLORTERM");
      else
        setenv("COLORTERM", options.ColorTerm.c_str(), 1);
      // Applied last, so an entry here can replace the TERM and COLORTERM set above.
      for (const auto& [name, value] : options.Environment) setenv(name.c_str(), value.c_str(), 1);
      if (!options.StderrFile.empty()) {
        // Opened after the chdir, so a relative path lies in directory_.
        const int err = open(options.StderrFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (err < 0 || dup2(err, STDERR_FILENO) < 0) _exit(121);
        close(err);
      }
      std::vector<char*> argv;
      argv.push_back(const_cast<char*>(program_path.c_str()));
      for (const std::string& a : options.Args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(program_path.c_str(), argv.data());
      _exit(127);
    }
    setpgid(program, program);
    // tcsetpgrp from a background group would otherwise stop the shell. It is set after the fork
    // because an ignored signal stays ignored across exec, and the program must not inherit that.
    signal(SIGTTOU, SIG_IGN);
    tcsetpgrp(STDIN_FILENO, program);
    if (write(pid_pipe[1], &program, sizeof program) != sizeof program) _exit(123);
    if (write(go_pipe[1], "g", 1) != 1) _exit(123);
    int status = 0;
    // Without WUNTRACED the wait returns only when the program ends; a program that is merely
    // stopped keeps the shell waiting.
    while (waitpid(program, &status, 0) < 0 && errno == EINTR) {
    }
    // Written before the shell exits, so the status is already in the pipe once the harness has
    // seen the shell end.
    if (write(end_pipe[1], &status, sizeof status) != sizeof status) _exit(122);
    if (WIFEXITED(status)) _exit(WEXITSTATUS(status));
    _exit(128 + WTERMSIG(status));
  }
  // With the harness's write ends closed, a shell that fails before it forks gives the read below
  // an end of file, and pid_ becomes -1 instead of the read waiting forever.
  close(pid_pipe[1]);
  close(go_pipe[0]);
  close(go_pipe[1]);
  close(end_pipe[1]);
  end_status_fd_ = end_pipe[0];
  if (read(pid_pipe[0], &pid_, sizeof pid_) != sizeof pid_) pid_ = -1;
  close(pid_pipe[0]);
  // While the harness holds a slave descriptor, the master never reports EIO, which is Pump's sign
  // that the program's side is closed.
  close(slave);
  // Pump and WriteMaster both count on this and treat EAGAIN as "not now" rather than as an error.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  // Late answers may come after the program: the terminal's side stays open to keep them.
  if (answers_delay_ms_ > 0) OpenSlave();
}

// The program is killed before the shell, because the shell's death alone would leave it at most a
// SIGHUP, which it can ignore. The wait then reaps the shell; if exited_ is set that has already
// happened and the process id must not be used again.
PtyTerminal::~PtyTerminal() {
  if (shell_ > 0 && !exited_) {
    if (pid_ > 0) kill(pid_, SIGKILL);
    kill(shell_, SIGKILL);
    waitpid(shell_, &status_, 0);
  }
  if (slave_ >= 0) close(slave_);
  if (master_ >= 0) close(master_);
  if (end_status_fd_ >= 0) close(end_status_fd_);
  if (vt_) vterm_free(vt_);
  if (own_directory_) {
    std::error_code ec;
    std::filesystem::remove_all(directory_, ec);
  }
}

// Keeps the latest value of each property the tests ask about; the others are accepted and
// dropped.
int PtyTerminal::OnTermProp(VTermProp prop, VTermValue* value, void* user) {
  auto* self = static_cast<PtyTerminal*>(user);
  switch (prop) {
    case VTERM_PROP_CURSORVISIBLE:
      self->cursor_visible_ = value->boolean;
      break;
    case VTERM_PROP_CURSORBLINK:
      self->cursor_blink_ = value->boolean;
      break;
    case VTERM_PROP_CURSORSHAPE:
      self->cursor_shape_ = value->number;
      break;
    case VTERM_PROP_ALTSCREEN:
      self->alt_screen_ = value->boolean;
      break;
    case VTERM_PROP_TITLE:
      self->title_ = value->string ? value->string : "";
      break;
    default:
      break;
  }
  return 1;
}

int PtyTerminal::OnBell(void* user) {
  ++static_cast<PtyTerminal*>(user)->bells_;
  return 1;
}

void PtyTerminal::OnOutput(const char* bytes, size_t len, void* user) {
  auto* self = static_cast<PtyTerminal*>(user);
  // Key, MouseMove and MouseButton also arrive here, so with answer_ off they send nothing. Send
  // and the scripted answers go straight to WriteMaster and still work.
  if (!self->answer_) return;
  // The emulator's replies and its keyboard and mouse reports go to the program.
  self->WriteMaster(bytes, len);
}

// What libvterm leaves to its user of the operating system commands: the palette. OSC 4 sets
// colours ("4;n;rgb:rr/gg/bb", pairs repeated) or asks for them ("4;n;?"); OSC 104 puts the
// named colours, or all of them, back as they were at the start.
int PtyTerminal::OnOsc(const char* command, size_t length, void* user) {
  auto* self = static_cast<PtyTerminal*>(user);
  VTermState* state = vterm_obtain_state(self->vt_);
  std::string text(command, length);
  // Cuts out the field at "at" and moves past its semicolon. After the last field "at" is one more
  // than the text's size, which ends the loops below: for "4;1;?" (5 characters) it goes 0, 2, 4,
  // 6.
  auto next = [&text](size_t& at) {
    size_t end = text.find(';', at);
    std::string part = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? text.size() + 1 : end + 1;
    return part;
  };
  size_t at = 0;
  std::string number = next(at);
  if (number == "12") {
    // A query ("?") is answered by the scripted answers, if at all.
    if (text.substr(at) != "?") self->cursor_colour_ = text.substr(at);
    return 1;
  }
  if (number == "112") {
    if (self->cursor_colour_reset_) self->cursor_colour_.clear();
    return 1;
  }
  if (number == "104") {
    // Plays a terminal that does not know the reset: the command is swallowed and the colours stay
    // changed.
    if (!self->palette_reset_) return 1;
    bool any = false;
    while (at <= text.size()) {
      int n = std::atoi(next(at).c_str());
      if (n >= 0 && n < 16) vterm_state_set_palette_color(state, n, &self->initial_palette_[n]);
      any = true;
    }
    // A bare "104" has no fields, so the loop above did not run and all 16 entries go back.
    if (!any)
      for (int n = 0; n < 16; ++n)
        vterm_state_set_palette_color(state, n, &self->initial_palette_[n]);
    return 1;
  }
  // 0 tells libvterm that the command was not handled; the branches above return 1 even where they
  // change nothing.
  if (number != "4") return 0;
  while (at <= text.size()) {
    int n = std::atoi(next(at).c_str());
    std::string colour_text = next(at);
    // Both fields of the pair have been read by now, so skipping a colour beyond the first 16
    // keeps the following pairs aligned.
    if (n < 0 || n >= 16) continue;
    if (colour_text == "?") {
      if (!self->palette_queries_) continue;
      char reply[48];
      uint32_t rgb = self->PaletteColour(n);
      // Multiplying by 0x101 widens a byte to the four digits of the reply: 0xAB becomes abab. The
      // top component needs no mask because PaletteColour leaves the bits above it zero.
      std::snprintf(reply, sizeof reply, "\x1b]4;%d;rgb:%04x/%04x/%04x\x1b\\", n,
                    (rgb >> 16) * 0x101, ((rgb >> 8) & 255) * 0x101, (rgb & 255) * 0x101);
      self->WriteMaster(reply, std::strlen(reply));
      continue;
    }
    // rgb:r/g/b with 1 to 4 hex digits a component, as X11 reads it: the top byte counts.
    unsigned rgb[3] = {};
    char digits[3][8] = {};
    if (std::sscanf(colour_text.c_str(), "rgb:%4[0-9a-fA-F]/%4[0-9a-fA-F]/%4[0-9a-fA-F]", digits[0],
                    digits[1], digits[2]) != 3)
      continue;
    for (int i = 0; i < 3; ++i) {
      unsigned value = static_cast<unsigned>(std::strtoul(digits[i], nullptr, 16));
      size_t length = std::strlen(digits[i]);
      // One digit is repeated (f: 15 * 17 = 255), two are the byte itself, and longer ones lose
      // their low digits: abc >> 4 and abcd >> 8 both give ab.
      rgb[i] = length == 1 ? value * 17 : length == 2 ? value : value >> (4 * (length - 2));
    }
    unsigned r = rgb[0], g = rgb[1], b = rgb[2];
    VTermColor colour;
    vterm_color_rgb(&colour, static_cast<uint8_t>(r), static_cast<uint8_t>(g),
                    static_cast<uint8_t>(b));
    vterm_state_set_palette_color(state, n, &colour);
  }
  return 1;
}

uint32_t PtyTerminal::PaletteColour(int n) const {
  VTermColor colour;
  vterm_state_get_palette_color(vterm_obtain_state(vt_), n, &colour);
  vterm_screen_convert_color_to_rgb(screen_, &colour);
  return (uint32_t{colour.rgb.red} << 16) | (uint32_t{colour.rgb.green} << 8) | colour.rgb.blue;
}

// The answers go back in the order of their queries, as a terminal answers them: a program that
// stops listening at the answer of its last query has had the others first.
void PtyTerminal::AnswerNewOutput() {
  std::vector<std::pair<size_t, const std::string*>> due;
  for (const auto& [query, reply] : answers_) {
    // A query may be split over two reads, so the search starts its length minus one before the
    // old end. With 100 bytes already searched and a query of 4, it starts at 97: a match there
    // needs byte 100, which is new, so no query is answered twice.
    size_t from = answered_ >= query.size() ? answered_ - query.size() + 1 : 0;
    for (size_t at = output_.find(query, from); at != std::string::npos;
         at = output_.find(query, at + 1))
      due.emplace_back(at, &reply);
  }
  // The matches were collected query by query; sorting by position restores the order in which the
  // program asked. Being stable, it keeps the order of answers_ for matches at the same place.
  std::stable_sort(due.begin(), due.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [at, reply] : due) {
    if (answers_delay_ms_ > 0)
      delayed_.emplace_back(NowMs() + static_cast<uint64_t>(answers_delay_ms_), *reply);
    else
      WriteMaster(reply->data(), reply->size());
  }
  answered_ = output_.size();
}

// The delay is the same for every answer, so the list is already in order of time and answers
// leave in the order they were queued.
void PtyTerminal::SendDueAnswers() {
  const uint64_t now = NowMs();
  for (auto it = delayed_.begin(); it != delayed_.end();) {
    if (it->first > now) {
      ++it;
      continue;
    }
    WriteMaster(it->second.data(), it->second.size());
    it = delayed_.erase(it);
  }
}

// Returns the bytes sent to the program that nobody has read. It consumes them and leaves the
// terminal in raw mode, so Settings has to be called before it, and a program still reading would
// compete for the same bytes.
std::string PtyTerminal::InputLeft() {
  while (!delayed_.empty()) {
    struct timespec pause = {0, 5000000};
    nanosleep(&pause, nullptr);
    SendDueAnswers();
  }
  OpenSlave();
  struct termios raw {};
  tcgetattr(slave_, &raw);
  // In line mode a read would give only finished lines. Raw mode with VMIN and VTIME at 0 hands
  // over whatever is there and returns 0 once the queue is empty, which ends the loop.
  cfmakeraw(&raw);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  tcsetattr(slave_, TCSANOW, &raw);
  std::string left;
  char buffer[256];
  for (ssize_t n; (n = read(slave_, buffer, sizeof buffer)) > 0;)
    left.append(buffer, static_cast<size_t>(n));
  return left;
}

// Returns when the kernel has taken every byte or the write fails for good; a full input queue is
// retried. After Hangup the bytes are dropped.
void PtyTerminal::WriteMaster(const char* bytes, size_t len) {
  if (master_ < 0) return;
  while (len > 0) {
    ssize_t n = write(master_, bytes, len);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return;
    bytes += n;
    len -= static_cast<size_t>(n);
  }
}

void PtyTerminal::Hangup() {
  close(master_);
  // Tells Pump, WriteMaster and OpenSlave that there is no terminal left, and keeps the destructor
  // from closing the descriptor twice.
  master_ = -1;
}

// Takes in output for about ms milliseconds. The deadline is looked at only when a poll or read
// brought nothing, so Pump(0) still drains what is waiting. It returns early once the shell has
// ended and the master has no more to give.
void PtyTerminal::Pump(int ms) {
  uint64_t end = NowMs() + static_cast<uint64_t>(ms);
  if (master_ < 0) {  // hung up: only the program's end is left to see
    while (!exited_ && NowMs() < end) {
      if (waitpid(shell_, &status_, WNOHANG) == shell_) exited_ = true;
      struct timespec pause = {0, 5000000};
      nanosleep(&pause, nullptr);
    }
    return;
  }
  char buffer[65536];
  for (;;) {
    SendDueAnswers();
    uint64_t now = NowMs();
    int left = now >= end ? 0 : static_cast<int>(end - now);
    // Short polls while answers are queued, so that they leave close to their time even if the
    // program is silent.
    if (!delayed_.empty()) left = std::min(left, 5);
    struct pollfd fd = {master_, POLLIN, 0};
    int n = poll(&fd, 1, left);
    if (n > 0) {
      ssize_t got = read(master_, buffer, sizeof buffer);
      if (got > 0) {
        bytes_ += static_cast<uint64_t>(got);
        output_.append(buffer, static_cast<size_t>(got));
        // The emulator sees the bytes first, so its own replies to this chunk go out before the
        // scripted ones.
        Feed(buffer, static_cast<size_t>(got));
        if (!answers_.empty()) AnswerNewOutput();
        continue;
      }
      if (got < 0 && errno == EAGAIN) continue;
      // EIO: the program has closed its side.
      if (!exited_ && waitpid(shell_, &status_, WNOHANG) == shell_) exited_ = true;
      if (exited_) return;
      // A closed side makes poll return at once; the pause keeps the loop from spinning until the
      // shell can be reaped.
      struct timespec pause = {0, 5000000};
      nanosleep(&pause, nullptr);
    }
    if (!exited_ && waitpid(shell_, &status_, WNOHANG) == shell_) exited_ = true;
    if (now >= end) return;
  }
}

// Takes the Linux console's palette commands out of pending_ and carries them out. They have no
// terminator, so libvterm would read them as an unfinished OSC and swallow the text that follows.
void PtyTerminal::TakeLinuxPalette() {
  std::string all = pending_, kept;
  VTermState* state = vterm_obtain_state(vt_);
  for (size_t i = 0; i < all.size(); ++i) {
    // An escape, or an escape and "]", at the very end of the data may still become a palette
    // command, so it is not passed on yet.
    if (all[i] != '\x1b' || (i + 1 < all.size() && all[i + 1] != ']') ||
        (i + 2 < all.size() && all[i + 2] != 'P' && all[i + 2] != 'R')) {
      kept.push_back(all[i]);
      continue;
    }
    // ESC ] R is complete with 3 characters; ESC ] P is followed by 7 hex digits, 10 in all. A
    // beginning too short to tell counts as 10 and is therefore held back.
    size_t need = i + 2 < all.size() && all[i + 2] == 'R' ? 3 : 10;
    if (i + need > all.size()) {  // the rest comes with the next bytes
      linux_pending_ = all.substr(i);
      break;
    }
    if (need == 3) {
      for (int n = 0; n < 16; ++n) vterm_state_set_palette_color(state, n, &initial_palette_[n]);
    } else {
      unsigned n = 0, r = 0, g = 0, b = 0;
      // One digit for the entry and two for each component: "1ff8000" sets entry 1 to 255, 128, 0.
      // If the digits do not parse, the ten characters are dropped without effect.
      if (std::sscanf(all.substr(i + 3, 7).c_str(), "%1x%2x%2x%2x", &n, &r, &g, &b) == 4) {
        VTermColor colour;
        vterm_color_rgb(&colour, static_cast<uint8_t>(r), static_cast<uint8_t>(g),
                        static_cast<uint8_t>(b));
        vterm_state_set_palette_color(state, static_cast<int>(n), &colour);
      }
    }
    i += need - 1;
  }
  pending_ = kept;
}

void PtyTerminal::Feed(const char* bytes, size_t len) {
  // libvterm 0.1.4 misreads a UTF-8 character split over two writes (it shows two replacement
  // characters and moves on by one cell too many); a terminal must not, so the harness hands it
  // whole characters only.
  pending_.append(bytes, len);
  if (linux_) {
    // What was held back of a palette sequence came before these bytes.
    pending_.insert(pending_.size() - len, linux_pending_);
    linux_pending_.clear();
    TakeLinuxPalette();
  }
  size_t whole = pending_.size();
  // Looks for the lead byte of the last character. If the data ends in E2 94, the lead is 2 back
  // but needs 3 bytes, so both stay in pending_ for the next call. Three continuation bytes in a
  // row can only complete a 4-byte character, so looking further is pointless.
  for (size_t back = 1; back <= 3 && back <= pending_.size(); ++back) {
    uint8_t b = static_cast<uint8_t>(pending_[pending_.size() - back]);
    if ((b & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    size_t need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    if (need > back) whole = pending_.size() - back;
    break;
  }
  vterm_input_write(vt_, pending_.data(), whole);
  pending_.erase(0, whole);
}

// The condition is tested before the first Pump and again after each one, ahead of the deadline,
// so something that came true in the last slice still counts.
bool PtyTerminal::WaitFor(const std::function<bool()>& done, int timeout_ms) {
  uint64_t end = NowMs() + static_cast<uint64_t>(timeout_ms);
  while (!done()) {
    if (NowMs() >= end) return false;
    Pump(10);
  }
  return true;
}

bool PtyTerminal::WaitForText(std::string_view text, int column, int row, int timeout_ms) {
  return WaitFor(
      [&] {
        std::string shown = RowText(row);
        // Columns count characters: find the byte offset of the column.
        size_t offset = 0;
        // For a row starting with a box-drawing character of 3 bytes, column 1 is at offset 3. The
        // offset stops at the row's end, where compare sees an empty rest.
        for (int c = 0; c < column && offset < shown.size(); ++c) {
          ++offset;
          while (offset < shown.size() && (shown[offset] & 0xC0) == 0x80) ++offset;
        }
        return shown.compare(offset, text.size(), text) == 0;
      },
      timeout_ms);
}

// Quiet means that one whole Pump of quiet_ms brought no byte. The timeout is checked only between
// Pumps, so the call can last up to about quiet_ms longer.
void PtyTerminal::WaitQuiet(int quiet_ms, int timeout_ms) {
  uint64_t end = NowMs() + static_cast<uint64_t>(timeout_ms);
  for (;;) {
    uint64_t before = bytes_;
    Pump(quiet_ms);
    if (bytes_ == before || NowMs() >= end || exited_) return;
  }
}

void PtyTerminal::Send(std::string_view bytes) {
  WriteMaster(bytes.data(), bytes.size());
}

// The emulator picks the byte sequence by the keyboard modes the program has set, and sends it
// through OnOutput.
void PtyTerminal::Key(VTermKey key) {
  vterm_keyboard_key(vt_, key, VTERM_MOD_NONE);
}

// libvterm reports the move only if the program has switched mouse reporting on. It also remembers
// the position, which MouseButton uses.
void PtyTerminal::MouseMove(int column, int row) {
  vterm_mouse_move(vt_, row, column, VTERM_MOD_NONE);
}

void PtyTerminal::MouseButton(int button, bool pressed) {
  vterm_mouse_button(vt_, button, pressed, VTERM_MOD_NONE);
}

void PtyTerminal::Resize(int columns, int rows) {
  // The emulator changes first, so it already has the new size when the program learns of it and
  // redraws.
  vterm_set_size(vt_, rows, columns);
  ResizePty(columns, rows);
}

void PtyTerminal::ResizePty(int columns, int rows) {
  struct winsize ws {};
  ws.ws_col = static_cast<unsigned short>(columns);
  ws.ws_row = static_cast<unsigned short>(rows);
  ioctl(master_, TIOCSWINSZ, &ws);  // the kernel sends SIGWINCH to the program
}

void PtyTerminal::OpenSlave() {
  // Opened once and kept until the destructor. O_NOCTTY keeps it from becoming the test process's
  // controlling terminal. While it is open, the end of the program no longer shows as EIO on the
  // master.
  if (slave_ < 0 && master_ >= 0) slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
}

void PtyTerminal::StopOutput(bool stopped) {
  OpenSlave();
  // Suspends the terminal's output as Ctrl-S does: the program's writes are held up until TCOON.
  if (slave_ >= 0) tcflow(slave_, stopped ? TCOOFF : TCOON);
}

bool PtyTerminal::ReadWouldWait() {
  if (master_ < 0) return false;
  // A separate open has its own file flags, so O_NONBLOCK does not spread to the program's
  // descriptor.
  const int fd = open(ptsname(master_), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  char byte;
  // Nothing has been typed: a read that would wait fails with EAGAIN here, one that would not
  // returns 0 bytes.
  const ssize_t n = read(fd, &byte, 1);
  const bool waits = n < 0 && errno == EAGAIN;
  close(fd);
  return waits;
}

void PtyTerminal::Signal(int sig) {
  if (!exited_ && pid_ > 0) kill(pid_, sig);
}

bool PtyTerminal::Stopped() const {
  std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
  std::string line;
  std::getline(stat, line);
  // The name in parentheses may itself contain spaces or parentheses, so the last one is searched
  // for; the state letter is two further on, as in "12 (a b) T 1".
  size_t paren = line.rfind(')');
  return paren != std::string::npos && paren + 2 < line.size() && line[paren + 2] == 'T';
}

// Keeps reading output meanwhile, so a program blocked on a full terminal can go on to its end. -1
// means it did not end in time. A program ended by SIGSEGV (11) gives 139, passed on by the shell
// as its own exit code.
int PtyTerminal::WaitExit(int timeout_ms) {
  WaitFor([&] { return exited_; }, timeout_ms);
  if (!exited_) return -1;
  if (WIFEXITED(status_)) return WEXITSTATUS(status_);
  if (WIFSIGNALED(status_)) return 128 + WTERMSIG(status_);
  return -1;
}

// Like WaitExit, but the master is not read and delayed answers are not sent, so the program has
// to end with nobody taking its output.
int PtyTerminal::WaitExitUnread(int timeout_ms) {
  uint64_t end = NowMs() + static_cast<uint64_t>(timeout_ms);
  while (!exited_ && NowMs() < end) {
    if (waitpid(shell_, &status_, WNOHANG) == shell_) {
      exited_ = true;
      break;
    }
    struct timespec pause = {0, 5000000};
    nanosleep(&pause, nullptr);
  }
  if (!exited_) return -1;
  if (WIFEXITED(status_)) return WEXITSTATUS(status_);
  if (WIFSIGNALED(status_)) return 128 + WTERMSIG(status_);
  return -1;
}

// Tells a signal from an exit code that only looks like one: 139 may be either in WaitExit's
// result. 0 means a normal exit, -1 that no end has been seen yet. The pipe can be read only once,
// so the result is kept for later calls.
int PtyTerminal::EndingSignal() {
  if (!exited_) return -1;
  if (end_status_fd_ >= 0) {
    int status = 0;
    if (read(end_status_fd_, &status, sizeof status) == sizeof status)
      ending_signal_ = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    close(end_status_fd_);
    end_status_fd_ = -1;
  }
  return ending_signal_;
}

ShownCell PtyTerminal::Cell(int column, int row) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
  VTermColor fg = cell.fg, bg = cell.bg;
  // Colours given as palette numbers are resolved now, so a palette change shows in cells drawn
  // before it, as on a real screen.
  vterm_screen_convert_color_to_rgb(screen_, &fg);
  vterm_screen_convert_color_to_rgb(screen_, &bg);
  ShownCell shown;
  shown.Glyph = cell.chars[0] ? cell.chars[0] : U' ';
  shown.Fg = (uint32_t{fg.rgb.red} << 16) | (uint32_t{fg.rgb.green} << 8) | fg.rgb.blue;
  shown.Bg = (uint32_t{bg.rgb.red} << 16) | (uint32_t{bg.rgb.green} << 8) | bg.rgb.blue;
  shown.Blink = cell.attrs.blink;
  return shown;
}

std::string PtyTerminal::RowText(int row) const {
  int rows = 0, columns = 0;
  vterm_get_size(vt_, &rows, &columns);
  std::string text;
  // Empty cells come as spaces and none are trimmed, so characters can be counted as columns from
  // the left.
  for (int c = 0; c < columns; ++c) AppendUtf8(Cell(c, row).Glyph, text);
  return text;
}

std::string PtyTerminal::Screen() const {
  int rows = 0, columns = 0;
  vterm_get_size(vt_, &rows, &columns);
  std::string all;
  for (int r = 0; r < rows; ++r) {
    char number[16];
    std::snprintf(number, sizeof number, "%2d|", r);
    all += number;
    all += RowText(r);
    all += "|\n";
  }
  return all;
}

int PtyTerminal::CursorColumn() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col;
}

int PtyTerminal::CursorRow() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row;
}

struct termios PtyTerminal::Settings() const {
  struct termios t {};
  // On Linux the master gives the settings of the slave side, so this works even after the program
  // has ended.
  tcgetattr(master_, &t);
  return t;
}

// True if the last OSC 104 is followed by no OSC 4 at all or by entries 0 to 15 in that order,
// each complete. Entries 0 to 14 alone fail, and so does a list that starts at 1. The colours must
// parse but are not compared with anything.
bool PalettePutBack(const std::string& output) {
  size_t reset = output.rfind("\x1b]104\x1b\\");
  if (reset == std::string::npos) return false;
  int entries = 0;
  for (size_t at = output.find("\x1b]4;", reset); at != std::string::npos;
       at = output.find("\x1b]4;", at + 1)) {
    unsigned n = 0, r = 0, g = 0, b = 0;
    char end[3] = "";
    if (std::sscanf(output.c_str() + at, "\x1b]4;%u;rgb:%4x/%4x/%4x%2c", &n, &r, &g, &b, end) !=
            5 ||
        std::string(end, 2) != "\x1b\\" || n != static_cast<unsigned>(entries))
      return false;
    ++entries;
  }
  return entries == 0 || entries == 16;
}

// Compares the mode flags and control characters one by one; line speeds are left out.
bool SameSettings(const struct termios& a, const struct termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

}  // namespace terminal_test
