// A program run in a pseudo-terminal and read back through libvterm, a terminal emulator we did
// not write: what the program shows there is what a user's terminal would show.
#pragma once

#include <sys/types.h>
#include <termios.h>
#include <vterm.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace terminal_test {

// A VT220's answer to the device-attributes query: a scripted terminal's last answer, which says
// the others have come.
inline const std::pair<std::string, std::string> kDeviceAttributes = {"\x1b[c", "\x1b[?62;22c"};

struct PtyOptions {
  int Columns = 80, Rows = 25;
  // The size the pty says, where it is not the emulator's (0: the emulator's), as a caller's
  // client may claim any size.
  int PtyColumns = 0, PtyRows = 0;
  std::string Term = "xterm-256color";
  std::string ColorTerm = "truecolor";  // empty: not set
  std::vector<std::string> Args;        // after the program's name
  std::string Directory;                // current directory of the program ("" = a fresh one)
  bool AnswerQueries = true;            // libvterm's replies go back to the program
  // Answers palette queries (OSC 4 ;n;?) with the palette's colour, as xterm does. Palette
  // changes (OSC 4) and resets (OSC 104) are always carried out.
  bool PaletteQueries = false;
  // A terminal's own answers: whenever the program writes the first text, the second is sent
  // back (with AnswerQueries false, these are the only answers, as from another terminal).
  std::vector<std::pair<std::string, std::string>> Answers;
  // Those answers come this long after their query, as over a slow link.
  int AnswersDelayMs = 0;
  std::vector<std::pair<std::string, std::string>> Environment;  // more variables to set
  std::string StderrFile;    // the program's standard error appended there ("": the terminal)
  std::string Before;        // what the terminal shows before the program starts (a prompt)
  bool AltScreen = true;     // false: as GNU screen by default, no alternate screen
  bool PaletteReset = true;  // false: OSC 104 is ignored, as mlterm ignores it
  // false: OSC 112 (the cursor's own colour back) is ignored, as rxvt-unicode and st ignore it.
  bool CursorColourReset = true;
  // The Linux console's palette sequences (ESC ] P n rrggbb sets entry n, ESC ] R resets them
  // all), which libvterm does not know, are carried out on its palette and taken out of the
  // stream; bold makes colours 0-7 bright, as there.
  bool LinuxConsole = false;
};

struct ShownCell {
  char32_t Glyph;
  uint32_t Fg, Bg;  // 0xRRGGBB
  bool Blink;
};

class PtyTerminal {
 public:
  PtyTerminal(const std::string& program_path, const PtyOptions& options = {});
  ~PtyTerminal();
  PtyTerminal(const PtyTerminal&) = delete;
  PtyTerminal& operator=(const PtyTerminal&) = delete;

  // Reads the program's output for this long (or until it has ended), feeding the emulator.
  void Pump(int ms);
  // Pumps until the condition holds; false on time-out.
  bool WaitFor(const std::function<bool()>& done, int timeout_ms);
  // Pumps until the text (UTF-8) stands at the terminal cell (column, row), from 0.
  bool WaitForText(std::string_view text, int column, int row, int timeout_ms = 10000);
  // Pumps until no output came for quiet_ms.
  void WaitQuiet(int quiet_ms, int timeout_ms = 10000);

  void Send(std::string_view bytes);
  // Through the emulator's own keyboard and mouse (so its encodings are used: a cursor key in
  // the mode the program has set, ESC [ B or ESC O B for Down).
  void Key(VTermKey key);
  void MouseMove(int column, int row);  // terminal cell from 0
  void MouseButton(int button, bool pressed);

  void Resize(int columns, int rows);
  // The pty's size alone; the emulator keeps its own.
  void ResizePty(int columns, int rows);
  // Stops (or starts again) the terminal's output as a terminal's flow control does: the
  // program's writes wait until it goes on, its buffers empty or not.
  void StopOutput(bool stopped);
  // Once the program has ended and every answer still on its way has come: the input that no
  // one has read, which the shell would read next.
  std::string InputLeft();
  // Whether a process that reads the terminal now (a shell at its prompt) would wait for a key,
  // as opposed to reading the end of the file, which makes a shell such as dash exit. Reads
  // through a file description of its own, so that the program's are not changed.
  bool ReadWouldWait();
  void Signal(int sig);
  // Closes the terminal's side, as when a terminal window is closed.
  void Hangup();
  // Waits for the program to end: its exit code, 128 + the signal that killed it, or -1 on
  // time-out.
  int WaitExit(int timeout_ms = 10000);
  // The same without reading the program's output, as a terminal that has stopped reading.
  int WaitExitUnread(int timeout_ms = 10000);
  bool Exited() const { return exited_; }
  // Once it has ended: the signal whose action ended the program itself, 0 when it exited (with
  // whatever code), -1 when that is not known.
  int EndingSignal();
  bool Stopped() const;  // stopped by a signal (job control)

  // --- what the terminal shows ---
  ShownCell Cell(int column, int row) const;
  std::string RowText(int row) const;  // UTF-8, trailing blanks kept
  std::string Screen() const;          // all rows, numbered, for failure messages
  int CursorColumn() const;
  int CursorRow() const;
  bool CursorVisible() const { return cursor_visible_; }
  int CursorShape() const { return cursor_shape_; }  // VTERM_PROP_CURSORSHAPE_*
  bool CursorBlink() const { return cursor_blink_; }
  bool AltScreen() const { return alt_screen_; }
  int Bells() const { return bells_; }
  const std::string& Title() const { return title_; }  // the window title (OSC 0 or 2)
  // Colour n (0..15) of the terminal's palette now, as 0xRRGGBB.
  uint32_t PaletteColour(int n) const;
  // The cursor's colour as OSC 12 set it ("rgb:..."), "" when it is the terminal's own.
  const std::string& CursorColour() const { return cursor_colour_; }

  // --- the pty ---
  struct termios Settings() const;  // the terminal's line settings now
  const struct termios& InitialSettings() const { return initial_; }  // before the start
  uint64_t BytesReceived() const { return bytes_; }
  const std::string& Output() const { return output_; }  // everything the program wrote
  void ClearOutput() {
    output_.clear();
    answered_ = 0;
  }
  pid_t Pid() const { return pid_; }
  const std::string& Directory() const { return directory_; }

 private:
  void Feed(const char* bytes, size_t len);
  // Carries out and takes out the Linux console's palette sequences of pending_ (those complete).
  void TakeLinuxPalette();
  void AnswerNewOutput();
  void SendDueAnswers();
  void OpenSlave();
  void WriteMaster(const char* bytes, size_t len);
  static int OnTermProp(VTermProp prop, VTermValue* value, void* user);
  static int OnBell(void* user);
  static void OnOutput(const char* bytes, size_t len, void* user);
  static int OnOsc(const char* command, size_t length, void* user);

  int master_ = -1;
  int slave_ = -1;  // the test's own way to the terminal's side, once asked for
  struct termios initial_ {};
  pid_t pid_ = -1;    // the program
  pid_t shell_ = -1;  // its parent, the job-control shell
  bool exited_ = false;
  int status_ = 0;
  int end_status_fd_ = -1;  // the program's own wait status comes here from the shell
  int ending_signal_ = -1;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  VTermScreenCallbacks callbacks_{};
  VTermParserCallbacks fallbacks_{};
  VTermColor initial_palette_[16] = {};
  bool answer_ = true, palette_queries_ = false, palette_reset_ = true, linux_ = false;
  bool cursor_colour_reset_ = true;
  std::string cursor_colour_;
  std::string linux_pending_;  // the start of a Linux palette sequence whose rest has not come
  std::string title_;
  bool cursor_visible_ = true, cursor_blink_ = true, alt_screen_ = false;
  int cursor_shape_ = VTERM_PROP_CURSORSHAPE_BLOCK;
  int bells_ = 0;
  uint64_t bytes_ = 0;
  std::string output_;
  std::vector<std::pair<std::string, std::string>> answers_;
  size_t answered_ = 0;  // output_ up to here has been answered
  int answers_delay_ms_ = 0;
  std::vector<std::pair<uint64_t, std::string>> delayed_;  // answers with the time they are due
  std::string pending_;  // the start of a UTF-8 character whose rest has not come yet
  std::string directory_;
  bool own_directory_ = false;
};

// Whether the program's output ends with the palette put back: a reset (OSC 104) after the last
// colour the frames set, then at most the entries as the terminal gave them (its own notation,
// rgb:rrrr/gggg/bbbb), the 16 of them or none.
bool PalettePutBack(const std::string& output);

// The terminal's line settings that matter to a user, equal or not.
bool SameSettings(const struct termios& a, const struct termios& b);

}  // namespace terminal_test
