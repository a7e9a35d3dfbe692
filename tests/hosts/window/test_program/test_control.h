// The window tests' channel into their own program (veqapp-window's host with this channel),
// opened when the environment variable VEQAPP_WINDOW_TEST_CONTROL names two open descriptors as
// "IN,OUT". Commands come one a line on IN; each is answered by one line on OUT:
//   type TEXT                 keys and text input as typing TEXT (UTF-8) gives them   -> ok
//   key NAME [shift|ctrl|alt|ralt|num]...  a key press and release (SDL key name)     -> ok
//   move X Y                  the pointer to (X, Y) of the window                       -> ok
//   press|release left|right|middle X Y   a mouse button there                          -> ok
//   size W H                  the window to W x H                                       -> ok
//   dump PREFIX               draws and shows a frame now and writes PREFIX.ppm (the
//                             720 x 400 frame), PREFIX-window.ppm (the window as shown)
//                             and PREFIX.state (a DumpedState)                        -> ok
//   hold-black                pauses the program once the whole DAC is black          -> held
//   resume                    lets it go on                                             -> ok
//   presents                  the pictures presented since the last "presents", oldest
//                             first, as "F:T:L:P" each: the PC's frame it was taken at, the
//                             host's steady time in microseconds once presented, the sum
//                             of its 16 colours' components, and the window's pixels it
//                             sent (all of them, or a few cells' alone)      -> presents ...
//   passes                    how often the program's thread has woken in its waits so
//                             far, told without waking it                      -> passes N
//   close                     the window's close button: the program ends with 1     (none)
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "platform/memory.h"

namespace window {

inline constexpr const char* kTestControlVariable = "VEQAPP_WINDOW_TEST_CONTROL";

// What a dump's .state file holds: the machine's picture sources at the frame dumped.
struct DumpedState {
  char Magic[8];  // "VEQWIN1"
  uint8_t Text[pc::kTextBytes];
  uint8_t Dac[768];
  uint8_t Palette[16];
  uint8_t Font[256 * 32];
  uint8_t CursorColumn, CursorRow, CursorStart, CursorEnd, CharHeight;
  uint8_t HandlerInstalled;
  uint8_t FullScreen;
  uint8_t SystemPointerShown;  // the window system's own pointer, over the window
  uint64_t FrameNumber;        // of the picture dumped
  uint64_t Serial;             // the picture's number among those the program handed over
  int32_t PictureX, PictureY, PictureW, PictureH;  // in window coordinates
  int32_t WindowW, WindowH;
  int32_t OutputW, OutputH;  // size of PREFIX-window.ppm
  int32_t MouseX, MouseY;    // the mouse driver's position
  uint32_t KeyBeeps;         // beeps for keys dropped from the PC's full buffer so far
};

class TestControl {
 public:
  // The channel named by the environment, or nullptr when there is none.
  static TestControl* FromEnvironment();
  ~TestControl();

  // Takes the next command that has come in, if any.
  bool NextCommand(std::string& line);
  // Any thread.
  void Reply(const std::string& line);
  // The SDL event that wakes the program's wait when a command comes in.
  uint32_t WakeEvent() const { return wake_event_; }

 private:
  TestControl(int in, int out, uint32_t wake_event);
  void ReadLoop();

  int in_, out_;
  uint32_t wake_event_;
  std::mutex mutex_, reply_mutex_;
  std::deque<std::string> commands_;
  std::atomic<bool> stop_{false};
  std::thread reader_;
};

}  // namespace window
