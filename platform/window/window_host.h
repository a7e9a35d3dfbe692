// The window host: the virtual PC in a window that looks like a VGA monitor. Real time; keys,
// text input and the mouse from the window; the picture presented at the PC's frame points and
// whenever a blink phase changes; the speaker through the audio device.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/host.h"
#include "platform/window/keys.h"
#include "platform/window/speaker.h"
#include "platform/window/test_control.h"
#include "platform/window/video.h"

namespace window {

class WindowHost : public pc::Host {
 public:
  WindowHost();
  ~WindowHost() override;

  // Opens the window (and the audio device, where there is one); false with the reason when
  // there is no display.
  bool Open(std::string& error);

  uint64_t NowMicros() override;
  void Wait(uint64_t deadline_micros) override;
  void Sound(uint16_t hz) override { speaker_.Sound(hz); }
  pc::HostDate Today() override;
  void RuntimeError(int error_number, const char* message) override;

 private:
  // Handles one window event; input for the program sets input_.
  void HandleEvent(const SDL_Event& event);
  void HandlePointer(int x, int y);
  // Handles every event waiting.
  void DrainEvents();
  void PresentNow(std::vector<uint32_t>* readback = nullptr);
  // The host time of the start of frame n of the virtual PC.
  uint64_t FrameStart(uint64_t frame);

  // The test channel's commands (test_commands.cpp).
  void RunTestCommands();
  void RunTestCommand(const std::string& line);
  void Dump(const std::string& prefix);
  void HoldWhileBlack();

  Video video_;
  Speaker speaker_;
  KeyInput keys_;
  uint8_t buttons_ = 0;
  bool input_ = false;  // input delivered since the wait began
  bool presented_ = false;
  uint64_t presented_frame_ = 0;
  bool blinks_ = false;   // the last picture has something that blinks
  bool redraw_ = false;   // the window needs its picture again (exposed, resized)
  FrameSources shown_{};  // what the last picture was drawn from
  uint64_t clock_start_ = 0;
  std::unique_ptr<TestControl> control_;
  bool hold_black_ = false;  // a test waits for the DAC to be all black
  bool held_ = false;
};

}  // namespace window
