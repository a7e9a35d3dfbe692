// Runs the real veqapp-window on a virtual X server (Xvfb) and talks to it through its test
// channel: input as the window system gives it, and dumps of what the window shows together
// with the machine state it was drawn from.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/hosts/window/test_program/test_control.h"

namespace windowtest {

struct Image {
  int W = 0, H = 0;
  std::vector<uint32_t> Pixels;  // 0xFFRRGGBB
  uint32_t At(int x, int y) const { return Pixels[static_cast<size_t>(y) * W + x]; }
};

bool ReadPpm(const std::string& path, Image& image);
// A PNG of the image (stored, uncompressed deflate blocks: no library needed).
bool WritePng(const std::string& path, const Image& image);

struct Snapshot {
  window::DumpedState State{};
  Image Frame;   // the 720 x 400 frame
  Image Window;  // the window's pixels as shown
  uint8_t Char(int column0, int row0) const { return State.Text[(row0 * 80 + column0) * 2]; }
  uint8_t Attr(int column0, int row0) const { return State.Text[(row0 * 80 + column0) * 2 + 1]; }
  std::string Row(int row0) const;
};

// An X server of its own for one test.
class VirtualDisplay {
 public:
  explicit VirtualDisplay(int width = 1280, int height = 1024);
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;
  bool Ok() const { return !name_.empty(); }
  const std::string& Name() const { return name_; }  // ":N"

 private:
  pid_t pid_ = -1;
  std::string name_;
};

// A window manager (Debian's openbox) on a display, running once Ok().
class WindowManager {
 public:
  explicit WindowManager(const std::string& display);
  ~WindowManager();
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;
  bool Ok() const { return ok_; }

 private:
  pid_t pid_ = -1;
  bool ok_ = false;
};

// What the X server's screen shows now, as a user would see it (the root window with everything
// on it); an empty image when the display cannot be read.
Image GrabScreen(const std::string& display);

struct ProgramOptions {
  std::string Display;  // empty: no display at all
  // An SDL audio driver; the default is none at all, empty is SDL's own choice.
  std::string AudioDriver = "veq-no-audio";
  std::string RenderDriver;  // an SDL render driver; empty: SDL's choice
  // Run the tests' own program with its channel open; else veqapp-window itself, as shipped.
  bool Control = true;
  // More of the environment: NAME=VALUE, or NAME alone to unset it.
  std::vector<std::string> Environment;
  std::vector<std::string> Arguments;  // after the program's name
  std::string StartIn;                 // the folder it starts in; empty: a fresh one of its own
};

class WindowProgram {
 public:
  explicit WindowProgram(const ProgramOptions& options);
  ~WindowProgram();
  WindowProgram(const WindowProgram&) = delete;
  WindowProgram& operator=(const WindowProgram&) = delete;

  bool Running() const { return pid_ > 0 && !exited_; }
  // Sends a command line; false when the program is gone.
  bool Send(const std::string& line);
  // The next line the program answers, or "" on time-out or end.
  std::string ReadReply(int timeout_ms = 20000);
  std::string Command(const std::string& line, int timeout_ms = 20000);

  // Draws, shows and dumps a frame now; fails the test when there is no answer.
  bool Dump(Snapshot& snapshot);
  // Dumps until done holds (true) or the time is up (false, and a test failure when report).
  bool WaitFor(const std::function<bool(const Snapshot&)>& done, Snapshot& last,
               std::string_view what, int timeout_ms = 60000, bool report = true);
  // Waits for the program's end: its exit status, or -1 on time-out (the program is killed).
  int WaitExit(int timeout_ms = 30000);
  std::string ErrorOutput() const;  // what the program wrote to stdout and stderr
  pid_t Pid() const { return pid_; }
  const std::string& Directory() const { return directory_; }

 private:
  pid_t pid_ = -1;
  bool exited_ = false;
  int status_ = -1;
  int to_program_ = -1, from_program_ = -1;
  std::string directory_;
  std::string buffered_;
  int dumps_ = 0;
};

// One picture as the window presented it (the tests' program's "presents").
struct Presented {
  uint64_t Frame = 0, Micros = 0;
  uint32_t Level = 0;  // the sum of its 16 colours' 8-bit components; 0 is black
  int64_t Pixels = 0;  // the window's pixels it sent
};
std::vector<Presented> ParsePresents(const std::string& reply);

// The steps of a fade from or to the colours of state (out: each DAC component c lowered to
// c - k at step k; in: raised to k, up to c), each of a level of its own, that the log of presents
// lacks: steps 1 to the largest component of the 16 colours, looked for in order from `from`,
// which is left at the fade's last step found.
std::vector<int> MissingFadeSteps(const std::vector<Presented>& log, size_t& from,
                                  const window::DumpedState& state, bool out);
// The level of the state's 16 colours after step k of such a fade.
uint32_t LevelAtStep(const window::DumpedState& state, int k, bool out);
// The steps of such a fade that the log holds, in order, each with the PC's frame its picture
// was taken at; `from` as for MissingFadeSteps.
struct SeenStep {
  int Step;
  uint64_t Frame;
};
std::vector<SeenStep> FadeStepsSeen(const std::vector<Presented>& log, size_t& from,
                                    const window::DumpedState& state, bool out);

// The 16 colours of a dumped state: the sum of their components as the window shows them (a
// picture's level in the log of presents), and their largest DAC component.
struct Palette {
  uint32_t Level = 0;
  int Largest = 0;
};
Palette PaletteOf(const window::DumpedState& state);

// A fade's span between its first and its last visible step, from the log of presents: from the
// first picture at or after `from` no longer at the start's level to the first after it at the
// end's.
struct FadeSpan {
  bool Found = false;
  uint64_t Frames = 0, Micros = 0;
  int Presents = 0;  // pictures presented from the first step to the last
};
FadeSpan SpanOf(const std::vector<Presented>& log, size_t from, uint32_t start_level,
                uint32_t end_level);

}  // namespace windowtest
