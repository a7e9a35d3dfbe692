// CPU used by the window host on a virtual X server (Xvfb), measured on the tests' own program
// (veqapp-window's host with the tests' channel, which is silent while it is not asked
// anything): at rest in the main menu, at rest in a form field with the cursor blinking, and
// through the two fades from the title page to the main menu; each with SDL's software renderer
// and with OpenGL. The same, with the wake-ups a second, on veqapp-window itself as shipped.
#include <benchmark/benchmark.h>
#include <signal.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>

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

// The CPU the program uses over the next seconds, asked nothing, as a percentage of one core.
double CpuPercentOver(const WindowProgram& program, double seconds) {
  const double cpu0 = CpuSeconds(program.Pid()), wall0 = NowSeconds();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  return 100.0 * (CpuSeconds(program.Pid()) - cpu0) / (NowSeconds() - wall0);
}

// Where a program is measured: at rest on a page, or through the two fades from the title page.
enum class Page { Title, MainMenu, Field, Fades };

void WindowCpu(benchmark::State& state, Page page, const char* renderer) {
  for (auto _ : state) {
    VirtualDisplay display;
    if (!display.Ok()) {
      state.SkipWithError("Xvfb could not be started");
      return;
    }
    ProgramOptions options;
    options.Display = display.Name();
    options.RenderDriver = renderer;
    WindowProgram program(options);
    if (!Settled(program, TitleScreen, 2000)) {
      state.SkipWithError("the title page did not appear");
      return;
    }
    double percent = 0, seconds = 5;
    if (page == Page::Fades) {
      // Out of the title page and into the main menu: two fades of 0.913 s.
      seconds = 2 * 64 / 70.087;
      if (program.Command("key Return") != "ok") return;
      percent = CpuPercentOver(program, seconds);
    } else {
      if (!PressUntil(program, "Return", MainMenuScreen, 1800)) {
        state.SkipWithError("the main menu did not appear");
        return;
      }
      if (page == Page::Field) {
        program.Command("key Down");
        if (!PressUntil(program, "Return", PositionMenuScreen, 1700)) {
          state.SkipWithError("the position menu did not appear");
          return;
        }
        program.Command("key Down");
        program.Command("key Down");
        if (!PressUntil(program, "Return", FormScreen, 1600)) {
          state.SkipWithError("the form did not appear");
          return;
        }
      }
      percent = CpuPercentOver(program, seconds);
    }
    state.SetIterationTime(seconds);
    state.counters["cpu_percent"] = percent;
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

constexpr const char* kTitle = "VeQ Application Generator";

// veqapp-window itself, as shipped (no tests' channel), driven through the X server's test
// extension: on the title page, in the main menu, in the form's first field (its cursor
// blinking), each left alone for 5 s; or through the two fades from the title page to the main
// menu. How often its threads wake in a second, all of them and the program's own, the CPU they
// use, and through the fades how often the program's thread woke in a frame.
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
    if (!windowtest::MovePointerInWindow(x, kTitle, 2, 2) || !windowtest::WaitSettled(x, shown)) {
      state.SkipWithError("the title page did not come");
      return;
    }
    double seconds = 5;
    bool ok = true;
    if (page == Page::Fades) {
      seconds = 2 * 64 / 70.087;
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
    const double runs0 = bench::WakeUps(program.Pid()), cpu0 = CpuSeconds(program.Pid());
    const double program_runs0 = bench::ThreadWakeUps(program.Pid(), window::kProgramThreadName);
    const double wall0 = NowSeconds();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double wall = NowSeconds() - wall0;
    const double program_runs =
        bench::ThreadWakeUps(program.Pid(), window::kProgramThreadName) - program_runs0;
    state.counters["wakeups_per_s"] = (bench::WakeUps(program.Pid()) - runs0) / wall;
    state.counters["program_thread_wakeups_per_s"] = program_runs / wall;
    // Through the fades: how often the program's thread woke in each of the PC's frames.
    if (page == Page::Fades)
      state.counters["program_thread_wakeups_per_frame"] = program_runs / (wall * pc::kFrameRate);
    state.counters["cpu_percent"] = 100.0 * (CpuSeconds(program.Pid()) - cpu0) / wall;
    state.SetIterationTime(seconds);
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

BENCHMARK_CAPTURE(BM_ShippedTitleAtRest, software, "software")->Iterations(1)->UseManualTime();
BENCHMARK_CAPTURE(BM_ShippedMainMenuAtRest, software, "software")->Iterations(1)->UseManualTime();
BENCHMARK_CAPTURE(BM_ShippedFieldAtRest, software, "software")->Iterations(1)->UseManualTime();
BENCHMARK_CAPTURE(BM_ShippedTwoFades, software, "software")->Iterations(1)->UseManualTime();
BENCHMARK_CAPTURE(BM_ShippedTitleAtRest, opengl, "opengl")->Iterations(1)->UseManualTime();
BENCHMARK_CAPTURE(BM_ShippedMainMenuAtRest, opengl, "opengl")->Iterations(1)->UseManualTime();
BENCHMARK_CAPTURE(BM_ShippedFieldAtRest, opengl, "opengl")->Iterations(1)->UseManualTime();
BENCHMARK_CAPTURE(BM_ShippedTwoFades, opengl, "opengl")->Iterations(1)->UseManualTime();
BENCHMARK_CAPTURE(BM_MainMenuAtRest, software, "software")->Iterations(1)->UseManualTime();
BENCHMARK_CAPTURE(BM_FormFieldAtRest, software, "software")->Iterations(1)->UseManualTime();
BENCHMARK_CAPTURE(BM_TwoFades, software, "software")->Iterations(1)->UseManualTime();
BENCHMARK_CAPTURE(BM_MainMenuAtRest, opengl, "opengl")->Iterations(1)->UseManualTime();
BENCHMARK_CAPTURE(BM_FormFieldAtRest, opengl, "opengl")->Iterations(1)->UseManualTime();
BENCHMARK_CAPTURE(BM_TwoFades, opengl, "opengl")->Iterations(1)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
