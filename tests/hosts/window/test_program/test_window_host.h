// The window host with the tests' channel (test_control.h): the same host as veqapp-window's,
// driven by commands as the window system would drive it, with dumps of what it shows.
#pragma once

#include <SDL.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "hosts/window/window_host.h"
#include "tests/hosts/window/test_program/test_control.h"

namespace window {

class TestWindowHost : public WindowHost {
 public:
  // Opens the channel the environment names; false when it names none.
  bool OpenControl();

 protected:
  bool OtherEvent(const SDL_Event& event) override;
  void AfterPresent() override;
  void AtFramePoint() override;
  bool ShowsErrorBox() const override { return false; }
  // The channel's reader thread wakes the window by events it pushes, which a wait with no
  // time-out does not always see.
  bool WindowMaySleep() const override { return false; }

 private:
  void RunTestCommand(const std::string& line);
  void CaptureState();
  // The window's thread: writes the dump once the captured picture has gone out.
  void AnswerDump();
  void WriteDump();

  std::unique_ptr<TestControl> control_;
  std::mutex mutex_;
  // The window's thread asks, the program's thread answers.
  bool capture_wanted_ = false;
  bool hold_black_ = false;
  bool held_ = false;
  // The program's thread captured the machine for the dump named by dump_prefix_.
  bool captured_ = false;
  std::string dump_prefix_;
  DumpedState state_{};
  // The window's thread alone: the pictures presented since the last "presents".
  struct Presented {
    uint64_t Frame, Micros;
    uint32_t Level;
    int64_t Pixels;  // the window's pixels it sent
  };
  std::vector<Presented> presents_;
  // The passes of the program's thread through its waits so far (each time it woke), which
  // "passes" tells without waking it.
  std::atomic<uint64_t> passes_{0};
};

}  // namespace window
