// The terminal host: the virtual PC in a modern terminal. Real time, input from the terminal
// decoded into keys and mouse reports, the screen drawn once per frame as the difference from
// what the terminal shows, tones as the terminal bell, and the terminal given back as it was on
// every way out.
//
// Layer: a host (hosts/terminal, library veq_terminal), on the virtual PC alone; veqapp
// (programs/) runs the program on it. It draws from the display snapshot (platform/display.h)
// and its decoder maps the terminal's input onto the PC's key table (platform/pc_keys.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "hosts/terminal/key_decoder.h"
#include "hosts/terminal/negotiation.h"
#include "hosts/terminal/renderer.h"
#include "hosts/terminal/terminal_detection.h"
#include "platform/host.h"

namespace terminal {

// How a run is set up beyond the terminal itself (veqapp's options).
struct RunSettings {
  // Every completed report goes into this folder (an absolute path) under a new name; none:
  // VEQ.APP in the current directory.
  const char* DeliverTo = nullptr;
  // A caller who sends nothing for this long is warned on the last row for the last minute,
  // then the run ends (exit status 124), the report unwritten; 0: no limit.
  uint64_t IdleLimitMicros = 0;
  Glyphs Charset = Glyphs::Automatic;
  // The --colours value, or none: then VEQAPP_COLOURS, if set, says it (a value that is none
  // of the modes is a usage error).
  const char* Colours = nullptr;
};

// The terminal's settings as the start found them and as the end restores them.
class TerminalHost final : public pc::Host, private InputSink {
 public:
  TerminalHost(int in_fd, int out_fd, const TerminalInfo& info, const RunSettings& settings = {});
  ~TerminalHost() override;

  // Takes the terminal: raw mode, the alternate screen, the negotiation (negotiation.h) and the
  // modes. False when the terminal cannot be put into raw mode (nothing is changed then).
  bool Start();
  // Gives the terminal back: modes off, unread input drained, settings restored, the normal
  // screen; after a normal end the final screen's text is printed there. A closing line is said
  // first on the normal screen and held there until a key or for a few seconds (not after the
  // line has gone).
  void Finish(bool print_final_screen, const char* closing_line = nullptr);

  uint64_t NowMicros() override;
  void Wait(uint64_t deadline_micros) override;
  void Sound(uint16_t hz) override;
  pc::HostDate Today() override;
  void RuntimeError(int error_number, const char* message) override;

  int ErrorNumber() const { return error_number_; }
  const std::string& ErrorMessage() const { return error_message_; }
  // The signal that ended the program, or 0.
  int EndSignal() const { return end_signal_; }
  // The run was ended for the idle limit.
  bool IdleEnded() const { return idle_ended_; }
  // What the terminal turned out to be, once started.
  const TerminalInfo& Info() const { return info_; }

 private:
  void Key(const DecodedKey& key) override;
  void Mouse(const DecodedMouse& mouse) override;
  void Reply(const DecodedReply& reply) override;

  // Reads and decodes what the terminal sent: the number of bytes, -1 when the terminal is gone.
  int ReadInput();
  bool DeliverKeys();
  void Present(bool force);
  void TakeSignals();
  // Ends the run when the caller has been idle for the limit; the next moment to look again.
  uint64_t CheckIdle(uint64_t now);
  void ShowIdleWarning(Frame& frame);
  void Measure();
  void Suspend(int sig);
  void Resume();
  bool Write(const std::string& bytes);  // false when the terminal did not take it all
  void HoldClosingLine(const char* line);
  // Reads input until the terminal answers a device-attributes query (or time-out); the keys
  // typed meanwhile are kept for the program, or dropped.
  void AwaitDeviceAttributes(uint64_t timeout_micros, bool keep_input);

  struct State;
  std::unique_ptr<State> s_;
  int in_, out_;
  TerminalInfo info_;
  Negotiation negotiation_;
  KeyDecoder decoder_;
  Renderer renderer_;
  std::string out_buffer_;
  int error_number_ = 0;
  std::string error_message_;
  int end_signal_ = 0;
  uint64_t idle_limit_ = 0;
  uint64_t last_input_ = 0;
  bool idle_ended_ = false;
};

// The whole life of a terminal program: checks that it runs in a terminal (else a message and
// exit code 1, nothing changed), takes the terminal, runs entry on the virtual PC and gives the
// terminal back. Returns the exit code. In delivery mode the caller is told at the end, in one
// line held for a few seconds, that the application was received, or that it could not be
// delivered (the exit code is then the DOS error's, and the cause goes to the system log, and to
// standard error where that is not the caller's terminal); no path is named to the caller.
int RunInTerminal(void (*entry)(), const RunSettings& settings = {});

}  // namespace terminal
