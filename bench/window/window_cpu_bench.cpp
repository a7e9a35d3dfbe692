// CPU and wake-ups of the window host on a virtual X server (Xvfb), where OpenGL is Mesa's
// llvmpipe. On the tests' own program (veqapp-window's host with the tests' channel, which is
// silent while it is not asked anything): at rest in the main menu, at rest in a form field with
// the cursor blinking, and through the two fades from the title page to the main menu, with the
// steps of the fades presented (of 126). On veqapp-window itself as shipped: at rest on the
// title page, in the main menu and in a field, and through the two fades. Each on the renderer
// the window takes by itself ("default": SDL's software renderer here), on SDL's software
// renderer and on OpenGL; and beside them a plain SDL loop fading the same picture on each.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/process_clock.h"
#include "hosts/window/window_host.h"
#include "platform/clock.h"
#include "screen/screen_images.h"
#include "tests/hosts/window/screen_watch.h"
#include "tests/hosts/window/window_program.h"
#include "tests/hosts/window/x_input.h"

namespace {

using windowtest::ProgramOptions;
using windowtest::Snapshot;
using windowtest::VirtualDisplay;
using windowtest::WindowProgram;

using bench::CpuSeconds;
using bench::NowSeconds;

int MatchingCells(const Snapshot& s, const ScreenImage& image) {
  int same = 0;
  for (int i = 0; i < 4000; i += 2)
    same += s.State.Text[i] == image.Cells[i] && s.State.Text[i + 1] == image.Cells[i + 1];
  return same;
}

// The screen shows most of the image and has stopped changing: text and colours the same as
// at the dump before, and not black.
bool Settled(WindowProgram& program, const ScreenImage& image, int cells) {
  Snapshot s, before;
  for (int i = 0; i < 200; ++i) {
    if (!program.Dump(s)) return false;
    bool lit = false;
    for (uint8_t c : s.State.Dac) lit = lit || c;
    if (lit && MatchingCells(s, image) >= cells && i > 0 &&
        std::memcmp(s.State.Text, before.State.Text, sizeof s.State.Text) == 0 &&
        std::memcmp(s.State.Dac, before.State.Dac, sizeof s.State.Dac) == 0)
      return true;
    before = s;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// Presses the key until the screen settles on the image (a page empties the keyboard buffer
// right after it has faded in).
bool PressUntil(WindowProgram& program, const std::string& key, const ScreenImage& image,
                int cells) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (program.Command("key " + key) != "ok") return false;
    if (Settled(program, image, cells)) return true;
  }
  return false;
}

// What a process used over the next seconds: CPU as a percentage of one core, and how often its
// threads chose to wait a second: all of them, the program's, the window's (the process's first
// thread, which opened the window) and the rest (the renderer's, the sound's, the tests').
struct Use {
  double CpuPercent = 0, WakeUpsPerSecond = 0, ProgramThreadWakeUpsPerSecond = 0,
         WindowThreadWakeUpsPerSecond = 0;
};
Use UseOver(pid_t pid, double seconds) {
  const std::string window_thread = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid);
  const double cpu0 = CpuSeconds(pid), runs0 = bench::WakeUps(pid), wall0 = NowSeconds();
  const double program_runs0 = bench::WakeUps(pid, window::kProgramThreadName);
  const double window_runs0 = bench::TaskWakeUps(window_thread);
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  const double wall = NowSeconds() - wall0;
  const double program_runs = bench::WakeUps(pid, window::kProgramThreadName) - program_runs0;
  const double window_runs = bench::TaskWakeUps(window_thread) - window_runs0;
  return {100.0 * (CpuSeconds(pid) - cpu0) / wall, (bench::WakeUps(pid) - runs0) / wall,
          program_runs / wall, window_runs / wall};
}

// Through the fades, also how often the program's thread woke in each of the PC's frames.
void Report(benchmark::State& state, const Use& use, double seconds, bool fades = false) {
  state.SetIterationTime(seconds);
  state.counters["cpu_percent"] = use.CpuPercent;
  state.counters["wakeups_per_s"] = use.WakeUpsPerSecond;
  state.counters["program_thread_wakeups_per_s"] = use.ProgramThreadWakeUpsPerSecond;
  state.counters["window_thread_wakeups_per_s"] = use.WindowThreadWakeUpsPerSecond;
  state.counters["other_threads_wakeups_per_s"] =
      use.WakeUpsPerSecond - use.ProgramThreadWakeUpsPerSecond - use.WindowThreadWakeUpsPerSecond;
  if (fades)
    state.counters["program_thread_wakeups_per_frame"] =
        use.ProgramThreadWakeUpsPerSecond / pc::kFrameRate;
}

// Two fades of 0.913 s: out of the title page and into the main menu.
constexpr double kTwoFadesSeconds = 2 * 64 / 70.087;

// A fade's span on the PC's clock and on the host's. With the fades' first and last visible
// steps 62 frames apart (the largest component, 63, less one), on time is 62 frames and 885 ms,
// give or take one (a step's picture goes out in its frame or at the start of the next); a frame
// more wherever the program missed a retrace.
void ReportSpan(benchmark::State& state, const windowtest::FadeSpan& span, const char* name) {
  if (!span.Found) return;
  state.counters[std::string(name) + "_frames"] = static_cast<double>(span.Frames);
  state.counters[std::string(name) + "_ms"] = static_cast<double>(span.Micros) / 1000;
}

// The steps of the two fades the tests' program presented, of 126, read from its log of
// presents from the title page's colours down to black and up to the main menu's; and each
// fade's span on the PC's clock and on the host's.
void ReportFadeSteps(benchmark::State& state, WindowProgram& program, const Snapshot& title) {
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const std::vector<windowtest::Presented> log =
      windowtest::ParsePresents(program.Command("presents"));
  Snapshot menu;
  if (!Settled(program, MainMenuScreen, 1800) || !program.Dump(menu)) return;
  size_t from = 0;
  const size_t out = windowtest::MissingFadeSteps(log, from, title.State, true).size();
  const size_t in = windowtest::MissingFadeSteps(log, from, menu.State, false).size();
  state.counters["steps_presented"] = static_cast<double>(126 - out - in);
  const auto black = std::find_if(log.begin(), log.end(),
                                  [](const windowtest::Presented& p) { return p.Level == 0; });
  if (black == log.end()) return;
  const size_t black_at = static_cast<size_t>(black - log.begin());
  ReportSpan(state, windowtest::SpanOf(log, 0, windowtest::PaletteOf(title.State).Level, 0),
             "fade_out");
  ReportSpan(state, windowtest::SpanOf(log, black_at, 0, windowtest::PaletteOf(menu.State).Level),
             "fade_in");
}

// The memory a process holds: resident (VmRSS) and its proportional share, where the pages it
// shares with other processes count by the number that share them (Pss), in MB.
void ReportMemory(benchmark::State& state, pid_t pid) {
  state.counters["rss_mb"] = bench::ProcKb(pid, "status", "VmRSS") / 1024;
  state.counters["pss_mb"] = bench::ProcKb(pid, "smaps_rollup", "Pss") / 1024;
}

// Where a program is measured: at rest on a page, or through the two fades from the title page.
enum class Page { Title, MainMenu, Field, Fades };

// The tests' own program through the pages to the one measured; false when one did not come.
bool ToPage(benchmark::State& state, WindowProgram& program, Page page) {
  if (!PressUntil(program, "Return", MainMenuScreen, 1800)) {
    state.SkipWithError("the main menu did not appear");
    return false;
  }
  if (page != Page::Field) return true;
  program.Command("key Down");
  if (!PressUntil(program, "Return", PositionMenuScreen, 1700)) {
    state.SkipWithError("the position menu did not appear");
    return false;
  }
  program.Command("key Down");
  program.Command("key Down");
  if (!PressUntil(program, "Return", FormScreen, 1600)) {
    state.SkipWithError("the form did not appear");
    return false;
  }
  return true;
}

void WindowCpu(benchmark::State& state, Page page, const char* renderer,
               const char* vsync = nullptr) {
  for (auto _ : state) {
    VirtualDisplay display;
    if (!display.Ok()) {
      state.SkipWithError("Xvfb could not be started");
      return;
    }
    ProgramOptions options;
    options.Display = display.Name();
    options.RenderDriver = renderer;
    if (vsync) options.Environment = {std::string("SDL_RENDER_VSYNC=") + vsync};
    WindowProgram program(options);
    Snapshot title;
    if (!Settled(program, TitleScreen, 2000) || !program.Dump(title)) {
      state.SkipWithError("the title page did not appear");
      return;
    }
    if (page == Page::Fades) {
      program.Command("presents");  // the log from here
      if (program.Command("key Return") != "ok") return;
      Report(state, UseOver(program.Pid(), kTwoFadesSeconds), kTwoFadesSeconds, true);
      ReportFadeSteps(state, program, title);
    } else {
      if (!ToPage(state, program, page)) return;
      Report(state, UseOver(program.Pid(), 5), 5);
    }
    program.Send("close");
    program.WaitExit();
  }
}

void BM_MainMenuAtRest(benchmark::State& state, const char* renderer) {
  WindowCpu(state, Page::MainMenu, renderer);
}
void BM_FormFieldAtRest(benchmark::State& state, const char* renderer) {
  WindowCpu(state, Page::Field, renderer);
}
void BM_TwoFades(benchmark::State& state, const char* renderer) {
  WindowCpu(state, Page::Fades, renderer);
}
// On OpenGL with presenting held to the display's vertical sync and not: the PC keeps its time
// either way, each fade 62 frames (give or take one) from its first visible step to its last.
void BM_TwoFadesVsync(benchmark::State& state, const char* vsync) {
  WindowCpu(state, Page::Fades, "opengl", vsync);
}

constexpr const char* kTitle = "VeQ Application Generator";
// The window's size, that of the plain SDL loop's: the picture 960 x 720.
constexpr int kPlainW = 960, kPlainH = 720;

// veqapp-window itself, as shipped (no tests' channel), driven through the X server's test
// extension: on the title page, in the main menu, in the form's first field (its cursor
// blinking), each left alone for 5 s; or through the two fades from the title page to the main
// menu; its window 960 x 720, as the plain SDL loop's. How often its threads wake in a second
// (all of them, the program's, the window's and the rest), the CPU they use, through the fades
// how often the program's thread woke in a frame, and the memory it holds at the end.
void ShippedProgram(benchmark::State& state, Page page, const char* renderer) {
  for (auto _ : state) {
    VirtualDisplay display;
    if (!display.Ok()) {
      state.SkipWithError("Xvfb could not be started");
      return;
    }
    ProgramOptions options;
    options.Display = display.Name();
    options.RenderDriver = renderer;
    options.Control = false;
    WindowProgram program(options);
    const std::string& x = display.Name();
    windowtest::ScreenRect place;
    for (int waited = 0; waited < 20000 && !windowtest::FindWindow(x, kTitle, place); waited += 100)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    windowtest::Image shown;
    if (!windowtest::ResizeWindow(x, kTitle, kPlainW, kPlainH) ||
        !windowtest::MovePointerInWindow(x, kTitle, 2, 2) || !windowtest::WaitSettled(x, shown)) {
      state.SkipWithError("the title page did not come");
      return;
    }
    double seconds = 5;
    bool ok = true;
    if (page == Page::Fades) {
      seconds = kTwoFadesSeconds;
      ok = windowtest::PressKeys(x, {"Return"});
    } else if (page != Page::Title) {
      ok = windowtest::PressUntilChanged(x, {"Return"}, shown);
      if (ok && page == Page::Field) {
        ok = windowtest::PressUntilChanged(x, {"Down"}, shown) &&
             windowtest::PressUntilChanged(x, {"Return"}, shown) &&
             windowtest::PressUntilChanged(x, {"Return"}, shown) &&
             windowtest::WaitSettled(x, shown);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    if (!ok) {
      state.SkipWithError("a page did not come");
      return;
    }
    Report(state, UseOver(program.Pid(), seconds), seconds, page == Page::Fades);
    ReportMemory(state, program.Pid());
    kill(program.Pid(), SIGTERM);
    program.WaitExit();
  }
}

void BM_ShippedTitleAtRest(benchmark::State& state, const char* renderer) {
  ShippedProgram(state, Page::Title, renderer);
}
void BM_ShippedMainMenuAtRest(benchmark::State& state, const char* renderer) {
  ShippedProgram(state, Page::MainMenu, renderer);
}
void BM_ShippedFieldAtRest(benchmark::State& state, const char* renderer) {
  ShippedProgram(state, Page::Field, renderer);
}
void BM_ShippedTwoFades(benchmark::State& state, const char* renderer) {
  ShippedProgram(state, Page::Fades, renderer);
}

// The plain SDL loop fading the same picture on a renderer (see plain_fade_loop.cpp).
void BM_PlainSdlTwoFades(benchmark::State& state, const char* renderer) {
  for (auto _ : state) {
    VirtualDisplay display;
    if (!display.Ok()) {
      state.SkipWithError("Xvfb could not be started");
      return;
    }
    int to[2], from[2];
    if (pipe2(to, O_CLOEXEC) != 0 || pipe2(from, O_CLOEXEC) != 0) return;
    const pid_t pid = fork();
    if (pid == 0) {
      dup2(to[0], 0);
      dup2(from[1], 1);
      setenv("DISPLAY", display.Name().c_str(), 1);
      unsetenv("WAYLAND_DISPLAY");
      setenv("SDL_RENDER_DRIVER", renderer, 1);
      execl(VEQ_PLAIN_FADE_LOOP_PATH, VEQ_PLAIN_FADE_LOOP_PATH, static_cast<char*>(nullptr));
      _exit(127);
    }
    close(to[0]);
    close(from[1]);
    FILE* said = fdopen(from[0], "r");
    char line[64] = "";
    if (!std::fgets(line, sizeof line, said) || std::strncmp(line, "ready", 5) != 0) {
      state.SkipWithError("the plain SDL loop did not start");
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      if (write(to[1], "go\n", 3) == 3) {
        Report(state, UseOver(pid, kTwoFadesSeconds), kTwoFadesSeconds);
        ReportMemory(state, pid);
        int presented = 0;
        if (std::fgets(line, sizeof line, said)) std::sscanf(line, "presented %d", &presented);
        // Its steps of 126 to compare: the two fades' 128 less the two that repeat black and
        // the saved colours.
        state.counters["steps_presented"] = presented - 2;
      }
    }
    close(to[1]);
    std::fclose(said);
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
}

// "default": SDL_RENDER_DRIVER unset, the renderer the window takes by itself.
#define VEQ_RENDERERS(bm)                                                      \
  BENCHMARK_CAPTURE(bm, default, "")->Iterations(1)->UseManualTime();          \
  BENCHMARK_CAPTURE(bm, software, "software")->Iterations(1)->UseManualTime(); \
  BENCHMARK_CAPTURE(bm, opengl, "opengl")->Iterations(1)->UseManualTime()

VEQ_RENDERERS(BM_ShippedTitleAtRest);
VEQ_RENDERERS(BM_ShippedMainMenuAtRest);
VEQ_RENDERERS(BM_ShippedFieldAtRest);
VEQ_RENDERERS(BM_ShippedTwoFades);
VEQ_RENDERERS(BM_MainMenuAtRest);
VEQ_RENDERERS(BM_FormFieldAtRest);
VEQ_RENDERERS(BM_TwoFades);
BENCHMARK_CAPTURE(BM_TwoFadesVsync, on, "1")->Iterations(1)->UseManualTime();
BENCHMARK_CAPTURE(BM_TwoFadesVsync, off, "0")->Iterations(1)->UseManualTime();
BENCHMARK_CAPTURE(BM_PlainSdlTwoFades, software, "software")->Iterations(1)->UseManualTime();
BENCHMARK_CAPTURE(BM_PlainSdlTwoFades, opengl, "opengl")->Iterations(1)->UseManualTime();

}  // namespace
