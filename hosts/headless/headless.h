// The headless host: the virtual PC under a virtual clock, driven by tests and benchmarks.
//
// VirtualHost is single-threaded: a test resets the machine with it and calls the system's
// functions directly; input is scheduled on a timeline and delivered as the virtual clock
// passes it (a wait of 29.9 s costs nothing).
//
// Session runs a whole program (normally VeqMain) on its own thread, expect-style: the program
// and the test take turns, the program running only inside the Session's run calls (WaitFor...,
// Advance, WaitForExit) and pausing where it would block: at every such point while the run
// checks something there (WaitFor..., RunUntil), else once the run's time is up. The test reads
// and changes the machine only while the program is paused; input it gives ends the program's
// wait at once, whatever the wait's deadline, as input ends a real host's wait. Each Session
// starts from a freshly zeroed machine and system state, with a fresh temporary directory as the
// program's current directory (given to the machine; the process's own stays as it is).
//
// Layer: a host (hosts/headless, library veq_headless), on the virtual PC alone. It reads
// the screen through the display snapshot (platform/display.h) and names keys by the PC's key
// table (platform/pc_keys.h); it reports failures and leaves the judging to the tests.
//
// The host reports and the tests judge: what goes wrong (a time-out, the program ending before
// what was awaited, an unknown key name) is returned (false, -1, {0, 0}) and its message, with
// the screen where it helps, goes to the failure reporter. A test framework's glue sets one
// (tests/support/headless_gtest.cpp fails the running test); without one the message goes to
// standard error.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/host.h"
#include "platform/machine.h"

namespace headless {

using FailureReporter = void (*)(const std::string& message);
// Sets the reporter (nullptr: standard error); returns the one it replaces.
FailureReporter SetFailureReporter(FailureReporter reporter);
// Hands a message to the reporter (standard error when none is set).
void ReportFailure(const std::string& message);

struct Tone {
  uint64_t Micros;  // virtual time the tone started (or the speaker fell silent)
  uint16_t Hz;      // 0 = silence
};

// A key as a PC gives it: (character, scan code).
struct KeyStroke {
  uint8_t Character;
  uint8_t ScanCode;
};

// Named keys: "Enter", "Esc", "Tab", "Backspace", "Space", "Up", "Down", "Left", "Right", "Home",
// "End", "PgUp", "PgDn", "Ins", "Del", "PrtSc", "F1".."F12" and the letters, digits and other
// characters of the typing keys, each with "Shift+", "Ctrl+" or "Alt+" before it for that form
// of the key ("Shift+Tab", "Ctrl+Left", "Alt+F12", "Alt+D", "Alt+=", "Ctrl+C"), as a PC's
// keyboard BIOS gives it; and any single character, typed as itself. Reports a failure (and
// returns {0, 0}) for an unknown name or a form the PC gives nothing for.
KeyStroke NamedKey(std::string_view name);

// Input waiting on a VirtualHost's timeline.
struct ScheduledInput {
  uint64_t AtMicros;
  bool IsKey;
  KeyStroke Key;
  int X, Y;
  uint8_t Buttons;
};

class VirtualHost : public pc::Host {
 public:
  uint64_t NowMicros() override { return now_; }
  void Wait(uint64_t deadline_micros) override;
  void Sound(uint16_t hz) override;
  pc::HostDate Today() override { return date_; }
  void RuntimeError(int error_number, const char* message) override;

  void SetDate(const pc::HostDate& date) { date_ = date; }
  // Input at a virtual time (microseconds); delivered when the clock passes it.
  void ScheduleKey(uint64_t at_micros, KeyStroke key);
  void SchedulePointer(uint64_t at_micros, int x, int y, uint8_t buttons);
  // Moves the clock on, delivering what is scheduled up to then.
  void AdvanceTo(uint64_t micros);

  const std::vector<Tone>& Tones() const { return tones_; }
  // A key typed: into the keyboard buffer, or dropped with the PC's beep when it is full.
  void TypeKey(KeyStroke key);
  // When keys were dropped from a full buffer (each sounding the PC's beep).
  const std::vector<uint64_t>& DroppedKeys() const { return dropped_; }
  int LastErrorNumber() const { return error_number_; }
  const std::string& LastErrorMessage() const { return error_message_; }

 protected:
  void Schedule(const ScheduledInput& input);
  void DeliverDue();
  uint64_t now_ = 0;

 private:
  pc::HostDate date_{1994, 6, 15, 3};
  std::vector<Tone> tones_;
  std::vector<uint64_t> dropped_;
  std::vector<ScheduledInput> scheduled_;  // in time order
  int error_number_ = 0;
  std::string error_message_;
};

struct Options {
  bool Mouse = false;
  bool VgaDisplayQueries = true;
  // The machine never lets the host sleep: each poll that finds nothing new lasts one pass of
  // a polling loop, as on a machine that never sleeps (for comparing a sleeping host with it).
  bool NeverSleeps = false;
  pc::HostDate Date{1994, 6, 15, 3};  // Wednesday 15 June 1994
  const char* DeliverTo = nullptr;    // the delivery folder (platform/delivery.h), if any
};

struct CursorInfo {
  int Column, Row;         // from 1
  int StartLine, EndLine;  // scan lines
};

class Session {
 public:
  // Starts entry (normally VeqMain) paused at its first step.
  explicit Session(void (*entry)(), const Options& options = {});
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // --- running (virtual time; milliseconds) ---
  // Runs until the text stands at (column, row), both from 1; on time-out reports a failure with
  // the screen printed and returns false.
  bool WaitForText(std::string_view text, int column, int row, uint64_t timeout_ms = 120000);
  // Runs until the predicate holds, checked at every pause; false (and a failure reported with
  // the screen printed) on time-out.
  bool RunUntil(const std::function<bool()>& done, uint64_t timeout_ms, std::string_view what);
  // Runs until the program waits for input with nothing timed going on: the screen is settled
  // (fades and pauses done). Reports a failure on time-out.
  bool WaitUntilIdle(uint64_t timeout_ms = 120000);
  // Runs for this much virtual time (or until the program ends), in milliseconds or in
  // microseconds.
  void Advance(uint64_t ms);
  void AdvanceMicros(uint64_t micros);
  // Runs until the program ends; returns its exit code (reports a failure and returns -1 on
  // time-out).
  int WaitForExit(uint64_t timeout_ms = 600000);
  bool Exited() const { return exited_; }
  int ExitCode() const { return exit_code_; }
  // How often the program has waited on its host so far (each a wake-up on a real host).
  uint64_t Waits() const { return waits_; }

  // --- input, at the current virtual time ---
  // The text at once, each character as its key. It comes as a paste does (the keyboard buffer
  // holds only 15 keys), so that all of it arrives, in order.
  void Type(std::string_view text);
  // Keys typed: each goes into the 15-key buffer, or is dropped with the PC's beep when the
  // buffer is full (DroppedKeys).
  void Key(std::string_view name);  // a named key (NamedKey)
  void Keys(std::initializer_list<std::string_view> names);
  void PushKey(uint8_t character, uint8_t scan_code);
  void MoveMouse(int x, int y);                 // pixel on the 640 x 400 screen
  void MoveMouseToCell(int column0, int row0);  // mouse cell from 0: its top-left pixel
  void Press(uint8_t buttons);                  // these buttons go down (pc::kLeftButton, ...)
  void Release(uint8_t buttons);
  void Click(uint8_t buttons);  // press, then release at once

  // --- snapshots ---
  std::string RowText(int row) const;  // the 80 characters of a row (from 1), as bytes
  std::string TextAt(int column, int row, int length) const;
  uint8_t CharAt(int column, int row) const;
  uint8_t AttrAt(int column, int row) const;
  std::array<uint8_t, 768> Dac() const;
  CursorInfo Cursor() const;
  const std::vector<Tone>& Tones() const { return host_.Tones(); }
  const std::vector<uint64_t>& DroppedKeys() const { return host_.DroppedKeys(); }
  uint64_t NowMicros() const;
  uint64_t NowMs() const { return NowMicros() / 1000; }
  std::string ScreenDump() const;  // the whole screen as UTF-8 text, rows numbered
  const std::string& Directory() const { return directory_; }
  // The run-time error report of a failed file check, if any.
  int ErrorNumber() const { return host_.LastErrorNumber(); }
  const std::string& ErrorMessage() const { return host_.LastErrorMessage(); }

 private:
  void ProgramThread();
  // Lets the program run until the virtual clock reaches the limit, pausing there, or at every
  // wait when the caller checks something at each.
  void Resume(uint64_t until_micros, bool pause_at_every_wait);
  void Pause();  // called on the program thread at every wait

  struct Host : VirtualHost {
    Session* Owner = nullptr;
    void Wait(uint64_t deadline_micros) override;
  };

  void (*entry_)();
  Options options_;
  Host host_;
  std::string directory_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool program_turn_ = false;
  bool exited_ = false;
  bool aborting_ = false;
  bool started_ = false;
  int exit_code_ = -1;
  uint8_t buttons_ = 0;
  int mouse_x_ = 320, mouse_y_ = 200;
  uint64_t run_limit_ = 0;  // virtual time the current run may reach
  bool pause_at_every_wait_ = true;
  bool input_given_ = false;  // the test gave input while the program was paused
  uint64_t waits_ = 0;
};

}  // namespace headless
