// Figures of the terminal host, measured on the real programs in a pseudo-terminal read back by
// libvterm, and on the renderer fed with the headless host's screens:
//   - CPU used while veqapp waits at the main menu;
//   - bytes written for a main-menu highlight change (veqapp's first one and its later ones
//     apart), and the smallest output that redraws the cells whose look changes (a blank's
//     foreground and a full block's background do not show);
//   - bytes written for one step of a fade (veqapp's, a step of the About page's fade out, each
//     one the main menu in lowered colours), in 24-bit, 256 and 16 colours and in the terminal's
//     palette (in 256 colours and in 24-bit);
//   - bytes of a whole session in each mode: the start to the main menu, a fade step, a
//     keystroke;
//   - bytes for a highlight change and for a keystroke in a field, in 25 rows and in a view of
//     24;
//   - the fades' real duration on veqapp, seen from outside, and how often it chose to wait in
//     each display frame of them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/program_start.h"
#include "bench/process_clock.h"
#include "hosts/headless/headless.h"
#include "hosts/terminal/renderer.h"
#include "platform/cp437.h"
#include "platform/memory.h"
#include "platform/vga.h"
#include "tests/hosts/terminal/pty_terminal.h"

namespace {

using terminal::Frame;
using terminal_test::PtyTerminal;

using bench::CpuSeconds;
using bench::NowSeconds;

// The program up to its main menu.
bool ToMainMenu(PtyTerminal& t) {
  // Anywhere on the screen: in a view of fewer rows the page's rows stand higher.
  if (!t.WaitFor([&] { return t.Screen().find("1\u00b79\u00b79\u00b74") != std::string::npos; },
                 20000))
    return false;
  t.WaitQuiet(300);
  t.Send(" ");
  if (!t.WaitFor([&] { return t.Screen().find("About VeQ") != std::string::npos; }, 20000))
    return false;
  t.WaitQuiet(500);
  return true;
}

void IdleCpuAtMainMenu(benchmark::State& state) {
  for (auto _ : state) {
    PtyTerminal t(VEQAPP_PATH);
    if (!ToMainMenu(t)) {
      state.SkipWithError("the main menu did not appear");
      return;
    }
    uint64_t bytes0 = t.BytesReceived();
    double cpu0 = CpuSeconds(t.Pid()), wall0 = NowSeconds();
    t.Pump(5000);
    double cpu = CpuSeconds(t.Pid()) - cpu0, wall = NowSeconds() - wall0;
    state.SetIterationTime(wall);
    state.counters["cpu_percent"] = 100.0 * cpu / wall;
    state.counters["bytes_while_idle"] = static_cast<double>(t.BytesReceived() - bytes0);
  }
}
BENCHMARK(IdleCpuAtMainMenu)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same screen as the terminal host takes it from the machine.
void Capture(Frame& f) {
  std::memset(&f, 0, sizeof f);
  terminal::CaptureFrame(f);
}

int Utf8Length(char32_t c) {
  char bytes[4];
  return pc::EncodeUtf8(c, bytes);
}

int NumberLength(unsigned n) {
  return static_cast<int>(std::to_string(n).size());
}

int ColourLength(uint32_t rgb) {  // "38;2;r;g;b" without the separators around it
  return 5 + NumberLength(rgb >> 16) + NumberLength((rgb >> 8) & 255) + NumberLength(rgb & 255) + 2;
}

// What a cell shows: its glyph and the colours that show in it. A blank (codes 0, 32, 255)
// shows no foreground and a full block (219) no background: kUnseen stands for those.
constexpr uint32_t kUnseen = 0xFF000000u;
struct Look {
  uint8_t Glyph;
  uint32_t Fg, Bg;
  bool operator==(const Look&) const = default;
};

Look LookOf(const Frame& f, int cell) {
  const uint8_t glyph = f.Text[cell * 2], attr = f.Text[cell * 2 + 1];
  const bool blank = glyph == 0 || glyph == 32 || glyph == 255;
  return {glyph, blank ? kUnseen : f.Colours[attr & 15],
          glyph == 219 ? kUnseen : f.Colours[(attr >> 4) & 7]};
}

// A plain 24-bit redraw of exactly the cells whose look changes: per run of changed cells a
// cursor position, each cell's glyph, and a colour change wherever a colour that shows differs
// from the one set before (the first cell of each run: the colours that show in it). With
// glyphs_only, the glyphs alone: no output that redraws these cells can be shorter.
size_t RedrawOutput(const Frame& a, const Frame& b, bool glyphs_only = false) {
  size_t total = 0;
  for (int row = 0; row < 25; ++row) {
    bool in_run = false;
    uint32_t fg = kUnseen, bg = kUnseen;
    for (int column = 0; column < 80; ++column) {
      const int i = row * 80 + column;
      const Look was = LookOf(a, i), now = LookOf(b, i);
      if (was == now) {
        in_run = false;
        continue;
      }
      if (!in_run) {
        fg = bg = kUnseen;
        if (!glyphs_only)
          total += 4 + NumberLength(row + 1) + NumberLength(column + 1);  // ESC[r;cH
      }
      const bool set_fg = now.Fg != kUnseen && now.Fg != fg;
      const bool set_bg = now.Bg != kUnseen && now.Bg != bg;
      if ((set_fg || set_bg) && !glyphs_only)
        total += 3 + (set_fg ? ColourLength(now.Fg) : 0) + (set_bg ? ColourLength(now.Bg) : 0) +
                 (set_fg && set_bg ? 1 : 0);
      total += static_cast<size_t>(Utf8Length(pc::kCp437ToUnicode[now.Glyph]));
      in_run = true;
      if (set_fg) fg = now.Fg;
      if (set_bg) bg = now.Bg;
    }
  }
  return total;
}

// The cells whose look changes.
int CellsChanged(const Frame& a, const Frame& b) {
  int n = 0;
  for (int i = 0; i < 2000; ++i) n += !(LookOf(a, i) == LookOf(b, i));
  return n;
}

// Bytes veqapp writes for highlight changes of the main menu: the first change, and the mean of
// the three after it.
void HighlightBytesVeqapp(PtyTerminal& t, double& first, double& later) {
  double sizes[4];
  for (double& size : sizes) {
    t.ClearOutput();
    t.Send("\x1b[B");
    t.WaitQuiet(300);
    size = static_cast<double>(t.Output().size());
  }
  first = sizes[0];
  later = (sizes[1] + sizes[2] + sizes[3]) / 3;
}

// The About page's transition as veqapp writes it, read from the key that opens the page until
// the program is quiet: the output read a millisecond at a time and cut into frames where it
// pauses (a frame's bytes come at once, frames a display frame apart), when each came, and the
// first frame after which the terminal shows the About page (or that comes after the fade out's
// time): the frames before it are the fade out's steps (the main menu in lowered colours,
// nothing else), the fade in's after it.
struct Written {
  double At;     // when its first bytes came, in seconds after the key
  double Until;  // when its last bytes came
  size_t Bytes;
};
struct Transition {
  std::vector<Written> Frames;
  size_t PageFrame = 0;  // the frame that drew the About page
  double WakeUps = 0;    // veqapp's, from the key to its last frame
  bool Ok = false;

  size_t FadeOutBytes() const {
    size_t total = 0;
    for (size_t i = 0; i < PageFrame; ++i) total += Frames[i].Bytes;
    return total;
  }
};

// A pause in the output longer than this ends a frame (a display frame is 14.3 ms).
constexpr double kFrameGap = 0.004;
constexpr double kFramePeriod = 1 / 70.087;
// The fade out's last step comes at most 65 frames after the key (the key read at once, the
// fade's first wait for the end of a retrace, its 64 steps), the fade in's first two frames
// after that at the earliest (the page is drawn, the fade in waits for the end of a retrace):
// a frame after this is no longer the fade out's, whether the page's text shows in it or not
// (in 16 colours a dim text is drawn as black).
constexpr double kFadeOutEnds = 65.5 * kFramePeriod;

Transition AboutTransition(PtyTerminal& t) {
  Transition tr;
  t.ClearOutput();
  const double wake_ups0 = bench::WakeUps(t.Pid()), key = NowSeconds();
  t.Send("\r");
  double last_bytes_at = key, wake_ups_at_last = wake_ups0;
  uint64_t seen = t.BytesReceived();
  bool page = false;
  while (NowSeconds() - last_bytes_at < 0.5 && NowSeconds() - key < 20) {
    t.Pump(1);
    if (t.BytesReceived() == seen) continue;
    const double now = NowSeconds() - key;
    const size_t bytes = static_cast<size_t>(t.BytesReceived() - seen);
    seen = t.BytesReceived();
    if (!tr.Frames.empty() && now - tr.Frames.back().Until < kFrameGap) {
      tr.Frames.back().Until = now;
      tr.Frames.back().Bytes += bytes;
    } else {
      tr.Frames.push_back({now, now, bytes});
    }
    last_bytes_at = NowSeconds();
    wake_ups_at_last = bench::WakeUps(t.Pid());
    if (!page && (now > kFadeOutEnds ||
                  t.Screen().find("V i s u a l   e Q u i n o x") != std::string::npos)) {
      page = true;
      tr.PageFrame = tr.Frames.size() - 1;
    }
  }
  tr.WakeUps = wake_ups_at_last - wake_ups0;
  tr.Ok = page;
  return tr;
}

// Bytes of one step of a fade: the mean of the fade out's steps from the main menu that drew
// anything (each the menu in colours lowered by one and nothing else; the About page's own
// drawing comes after them).
double BytesPerFadeStep(const Transition& tr) {
  return tr.PageFrame == 0 ? 0 : static_cast<double>(tr.FadeOutBytes()) / tr.PageFrame;
}

headless::Options TerminalLike() {
  headless::Options o;
  o.Mouse = true;
  o.VgaDisplayQueries = false;
  return o;
}

void HighlightChangeBytes(benchmark::State& state) {
  for (auto _ : state) {
    // Through the real program and terminal.
    PtyTerminal t(VEQAPP_PATH);
    if (!ToMainMenu(t)) {
      state.SkipWithError("the main menu did not appear");
      return;
    }
    double first = 0, later = 0;
    HighlightBytesVeqapp(t, first, later);
    state.counters["bytes_first_change_veqapp"] = first;
    state.counters["bytes_later_changes_veqapp"] = later;

    // The same change on the headless host, through the renderer alone.
    headless::Session s(VeqMain, TerminalLike());
    s.Advance(8000);
    s.Key("Space");
    s.Advance(3000);
    Frame before, after;
    Capture(before);
    s.Key("Down");
    s.Advance(500);
    Capture(after);
    terminal::Renderer r;
    std::string out;
    r.Render(before, out);
    out.clear();
    r.Render(after, out);
    size_t plain = RedrawOutput(before, after);
    state.counters["bytes_renderer"] = static_cast<double>(out.size());
    state.counters["cells_changed"] = CellsChanged(before, after);
    state.counters["bytes_plain_redraw"] = static_cast<double>(plain);
    state.counters["bytes_glyphs_only"] = static_cast<double>(RedrawOutput(before, after, true));
    state.counters["ratio_to_plain"] = static_cast<double>(out.size()) / static_cast<double>(plain);
  }
}
BENCHMARK(HighlightChangeBytes)->Iterations(1)->Unit(benchmark::kMillisecond);

void FadeStepBytes(benchmark::State& state) {
  for (auto _ : state) {
    // One step of the fade out from the main menu: every DAC component lowered by one.
    headless::Session s(VeqMain, TerminalLike());
    s.Advance(8000);
    s.Key("Space");
    s.Advance(3000);
    Frame menu;
    Capture(menu);
    Frame step = menu;
    auto lower = [](uint32_t rgb) {
      uint32_t out = 0;
      for (int shift : {16, 8, 0}) {
        uint32_t six = ((rgb >> shift) & 255) * 63 / 255;
        if (six > 0) --six;
        out |= (six * 255 / 63) << shift;
      }
      return out;
    };
    for (uint32_t& c : step.Colours) c = lower(c);
    terminal::Renderer r;
    std::string out;
    r.Render(menu, out);
    out.clear();
    r.Render(step, out);
    state.counters["bytes_one_step"] = static_cast<double>(out.size());
    state.counters["cells_changed"] = CellsChanged(menu, step);
    state.counters["bytes_plain_redraw"] = static_cast<double>(RedrawOutput(menu, step));
    state.counters["bytes_glyphs_only"] = static_cast<double>(RedrawOutput(menu, step, true));

    // A whole fade on the real program: About fades out, then in.
    PtyTerminal t(VEQAPP_PATH);
    if (!ToMainMenu(t)) {
      state.SkipWithError("the main menu did not appear");
      return;
    }
    const Transition about = AboutTransition(t);
    if (!about.Ok) {
      state.SkipWithError("the About page did not appear");
      return;
    }
    state.counters["bytes_per_step_veqapp"] = BytesPerFadeStep(about);
    state.counters["steps_drawn_veqapp"] = static_cast<double>(about.PageFrame);
  }
}
BENCHMARK(FadeStepBytes)->Iterations(1)->Unit(benchmark::kMillisecond);

// The ways of drawing colours, as a terminal that answers as the mode needs.
struct ColourMode {
  const char* Name;
  terminal::Capabilities Caps;
  terminal_test::PtyOptions Options;
};

ColourMode ModeOf(int mode) {
  using terminal::ColourDepth;
  terminal_test::PtyOptions quiet;  // answers only the device attributes (and the palette)
  quiet.ColorTerm = "";
  quiet.AnswerQueries = false;
  quiet.Answers = {{"\x1b[c", "\x1b[?62;22c"}};
  ColourMode m{"24-bit", {}, {}};
  switch (mode) {
    case 1:
      m = {"256", {ColourDepth::Palette256}, quiet};
      m.Options.Term = "xterm-256color";
      break;
    case 2:
      m = {"16", {ColourDepth::Ansi16}, quiet};
      m.Options.Term = "xterm";
      break;
    case 3:
      m = {"palette", {ColourDepth::Palette256}, quiet};
      m.Caps.Palette = true;
      m.Options.Term = "xterm-256color";
      m.Options.PaletteQueries = true;
      break;
    case 4:  // a 24-bit terminal that answers the palette query too, as xterm does
      m = {"24-bit with palette", {ColourDepth::Direct}, {}};
      m.Caps.Palette = true;
      m.Options.PaletteQueries = true;
      break;
    default:
      break;
  }
  return m;
}

// Every step of a fade out from the main menu, as the fader makes them (each DAC component
// lowered by one, down to 0), through the renderer in each colour mode; and a whole fade out
// and in of the real program in a terminal that answers as that mode needs. In 25 rows and in
// a view of 24.
void FadeStepBytesByMode(benchmark::State& state) {
  ColourMode mode = ModeOf(static_cast<int>(state.range(0)));
  const int rows = static_cast<int>(state.range(1));
  mode.Options.Rows = rows;
  state.SetLabel(std::string(mode.Name) + ", " + std::to_string(rows) + " rows");
  for (auto _ : state) {
    headless::Session s(VeqMain, TerminalLike());
    s.Advance(8000);
    s.Key("Space");
    s.Advance(3000);
    Frame frame;
    Capture(frame);
    terminal::Renderer r;
    r.Configure(mode.Caps);
    r.Resize(80, rows);
    std::string out;
    r.Render(frame, out);
    size_t total = 0, largest = 0, drawn_steps = 0;
    for (int step = 0; step < 63; ++step) {
      for (uint32_t& c : frame.Colours) {
        uint32_t lowered = 0;
        for (int shift : {16, 8, 0}) {
          uint32_t six = (((c >> shift) & 255) * 63 + 127) / 255;  // the DAC's 6 bits again
          if (six > 0) --six;
          lowered |= (six * 255 / 63) << shift;
        }
        c = lowered;
      }
      out.clear();
      r.Render(frame, out);
      total += out.size();
      largest = std::max(largest, out.size());
      drawn_steps += !out.empty();
    }
    state.counters["bytes_per_step"] = static_cast<double>(total) / 63.0;
    state.counters["bytes_largest_step"] = static_cast<double>(largest);
    state.counters["steps_drawn"] = static_cast<double>(drawn_steps);

    PtyTerminal t(VEQAPP_PATH, mode.Options);
    if (!ToMainMenu(t)) {
      state.SkipWithError("the main menu did not appear");
      return;
    }
    const Transition about = AboutTransition(t);
    if (!about.Ok) {
      state.SkipWithError("the About page did not appear");
      return;
    }
    state.counters["bytes_per_step_veqapp"] = BytesPerFadeStep(about);
    state.counters["steps_drawn_veqapp"] = static_cast<double>(about.PageFrame);
  }
}
BENCHMARK(FadeStepBytesByMode)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {25, 24}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// A highlight change on the main menu and a letter typed into the first field of a form, drawn
// in a terminal of 25 rows and in one of 24 (the view): through the renderer fed with the
// headless host's screens from the page's first frame, and the highlight through the real
// program.
void ViewChangeBytes(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  for (auto _ : state) {
    headless::Session s(VeqMain, TerminalLike());
    terminal::Renderer r;
    r.Resize(80, rows);
    std::string out;
    Frame frame;
    auto draw = [&] {
      Capture(frame);
      out.clear();
      r.Render(frame, out);
      return out.size();
    };
    s.Advance(8000);
    s.Key("Space");
    s.Advance(3000);
    draw();
    s.Key("Down");
    s.Advance(500);
    state.counters["bytes_highlight"] = static_cast<double>(draw());
    s.Key("Up");
    s.Advance(500);
    draw();
    s.Keys({"Down", "Enter"});  // the position menu
    s.Advance(3000);
    draw();
    s.Key("Enter");  // the first position's form, its first field open
    s.Advance(5000);
    draw();
    s.Type("W");
    s.Advance(300);
    state.counters["bytes_keystroke"] = static_cast<double>(draw());
    // The letter stands left of the cursor, which moved on.
    if (frame.CursorColumn == 0 ||
        frame.Text[(frame.CursorRow * 80 + frame.CursorColumn - 1) * 2] != 'W') {
      state.SkipWithError("the letter did not reach a field");
      return;
    }
    s.Type("i");
    s.Advance(300);
    state.counters["bytes_second_keystroke"] = static_cast<double>(draw());

    terminal_test::PtyOptions options;
    options.Rows = rows;
    PtyTerminal t(VEQAPP_PATH, options);
    if (!ToMainMenu(t)) {
      state.SkipWithError("the main menu did not appear");
      return;
    }
    double first = 0, later = 0;
    HighlightBytesVeqapp(t, first, later);
    state.counters["bytes_first_highlight_veqapp"] = first;
    state.counters["bytes_later_highlights_veqapp"] = later;
  }
}
BENCHMARK(ViewChangeBytes)->Arg(25)->Arg(24)->Iterations(1)->Unit(benchmark::kMillisecond);

// The real program in a terminal that answers as each mode needs: the bytes from the start to
// the main menu (the start-up lines, the title's fade in, the key, the fade out, the menu's
// fade in), per step of the About page's fades, and per letter typed into the first field of a
// form. 24-bit without the palette is what a 24-bit terminal that does not answer the palette
// query gets.
void SessionBytesByMode(benchmark::State& state) {
  ColourMode mode = ModeOf(static_cast<int>(state.range(0)));
  state.SetLabel(mode.Name);
  for (auto _ : state) {
    PtyTerminal t(VEQAPP_PATH, mode.Options);
    if (!ToMainMenu(t)) {
      state.SkipWithError("the main menu did not appear");
      return;
    }
    state.counters["kib_title_to_main_menu"] = static_cast<double>(t.Output().size()) / 1024.0;
    const Transition about = AboutTransition(t);
    if (!about.Ok) {
      state.SkipWithError("the About page did not appear");
      return;
    }
    state.counters["bytes_per_fade_step"] = BytesPerFadeStep(about);
    state.counters["fade_out_steps_drawn"] = static_cast<double>(about.PageFrame);
    state.counters["bytes_about_page_frame"] =
        static_cast<double>(about.Frames[about.PageFrame].Bytes);
    t.Send("\x1b");  // back to the main menu, then Apply and the first position's form
    t.WaitQuiet(800);
    t.Send("\x1b[B\r");
    t.WaitQuiet(800);
    t.Send("\r");
    t.WaitQuiet(1500);
    size_t letters = 0, total = 0, largest = 0;
    for (const char* letter : {"W", "i", "l", "m", "a"}) {
      t.ClearOutput();
      t.Send(letter);
      t.WaitQuiet(200);
      total += t.Output().size();
      largest = std::max(largest, t.Output().size());
      ++letters;
    }
    if (t.Screen().find("Wilma") == std::string::npos) {
      state.SkipWithError("the letters did not reach a field");
      return;
    }
    state.counters["bytes_per_keystroke"] = static_cast<double>(total) / letters;
    state.counters["bytes_largest_keystroke"] = static_cast<double>(largest);
  }
}
BENCHMARK(SessionBytesByMode)->DenseRange(0, 4)->Iterations(1)->Unit(benchmark::kMillisecond);

// The About page's fades on veqapp as shipped, seen from outside: the fade out from the key to
// its last step that changes anything, the fade in from there to its last step, in ms and in
// display frames, and how often veqapp chose to wait in each frame of the whole. From the key,
// the fade waits for the end of a retrace, then steps once a frame: all is black after 63 steps
// (the brightest component is 63), 64 frames from the key. The 64th step changes nothing and is
// not seen; the fade in then waits for the end of a retrace and steps 63 times that show: 65
// frames.
void FadeDuration(benchmark::State& state) {
  for (auto _ : state) {
    PtyTerminal t(VEQAPP_PATH);
    if (!ToMainMenu(t)) {
      state.SkipWithError("the main menu did not appear");
      return;
    }
    const Transition about = AboutTransition(t);
    if (!about.Ok || about.PageFrame == 0) {
      state.SkipWithError("the About page did not appear");
      return;
    }
    const double out = about.Frames[about.PageFrame - 1].Until;
    const double whole = about.Frames.back().Until;
    state.SetIterationTime(whole);
    state.counters["fade_out_ms_from_the_key"] = out * 1000;
    state.counters["fade_in_ms_after_the_fade_out"] = (whole - out) * 1000;
    state.counters["fade_out_frames"] = out / kFramePeriod;
    state.counters["fade_in_frames"] = (whole - out) / kFramePeriod;
    state.counters["frames_written"] = static_cast<double>(about.Frames.size());
    state.counters["wakeups_per_frame"] = about.WakeUps / (whole / kFramePeriod);
  }
}
BENCHMARK(FadeDuration)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
