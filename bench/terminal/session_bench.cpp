// Figures of a whole session of veqapp in a pseudo-terminal read back by libvterm, beside dialog
// in the same harness:
//   - wake-ups a second at rest on each page that waits for input (the times the process gave
//     up its CPU of its own accord), and the same for dialog --menu and --form;
//   - peak memory (VmHWM) of the whole session, and of dialog --form;
//   - heap allocations from the title page to the end, counted by a preloaded counter;
//   - bytes written for a keystroke in a field and for a change of form page, in 24-bit, 256
//     and 16 colours.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "bench/process_clock.h"
#include "tests/forms/application_cases.h"
#include "tests/forms/application_driver.h"
#include "tests/hosts/terminal/pty_terminal.h"
#include "tests/support/allocation_count.h"

namespace {

using forms_test::ApplicationCase;
using forms_test::FormLayout;
using terminal_test::PtyOptions;
using terminal_test::PtyTerminal;

constexpr const char* kEnter = "\r";
constexpr const char* kDown = "\x1b[B";
constexpr int kRestMs = 3000;

// A line of /proc/PID/status in kB (VmHWM, VmRSS).
double StatusKb(pid_t pid, const std::string& key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(key + ":", 0) == 0) return std::stod(line.substr(key.size() + 1));
  }
  return 0;
}

// Wake-ups a second while the program is left alone for a while, its output read all along.
double WakeUpsAtRest(PtyTerminal& t) {
  t.WaitQuiet(500);
  const double before = bench::WakeUps(t.Pid());
  t.Pump(kRestMs);
  return (bench::WakeUps(t.Pid()) - before) * 1000.0 / kRestMs;
}

bool Shows(PtyTerminal& t, const std::string& text) {
  return t.WaitFor([&] { return t.Screen().find(text) != std::string::npos; }, 20000);
}

// Sends a key until the program shows it took it (a key sent during a fade may be flushed).
void SendUntilTaken(PtyTerminal& t, const char* key) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    const uint64_t before = t.BytesReceived();
    t.Send(key);
    if (t.WaitFor([&] { return t.BytesReceived() != before || t.Exited(); }, 3000)) return;
  }
}

bool CursorIn(PtyTerminal& t, const FormLayout& form, size_t field) {
  const forms_test::FieldLayout& f = form.Fields[field];
  const int at = std::min(static_cast<int>(f.Opens.size()), f.Width - 1);
  return t.WaitFor([&] { return t.CursorRow() == f.Row - 1 && t.CursorColumn() == f.Col - 1 + at; },
                   10000);
}

// The answer of a field typed ten keys at a time, never more than the PC's buffer holds.
void Answer(PtyTerminal& t, const FormLayout& form, const ApplicationCase& c, size_t field) {
  const std::string& answer = c.Answers[field];
  for (size_t sent = 0; sent < answer.size(); sent += 10) {
    t.Send(answer.substr(sent, 10));
    t.WaitQuiet(60);
  }
  if (form.Fields[field].Type != forms_test::FieldType::YesNo || answer.empty()) t.Send(kEnter);
}

// From the start to the first field of the case's form; false when a page did not come.
bool ToFirstField(PtyTerminal& t, const ApplicationCase& c, double* rest) {
  if (!Shows(t, "1\u00b79\u00b79\u00b74")) return false;
  t.WaitQuiet(500);
  if (rest) rest[0] = WakeUpsAtRest(t);
  SendUntilTaken(t, kEnter);
  if (!Shows(t, "About VeQ")) return false;
  t.WaitQuiet(500);
  if (rest) rest[1] = WakeUpsAtRest(t);
  if (rest) {
    SendUntilTaken(t, kEnter);
    if (!Shows(t, "V i s u a l   e Q u i n o x")) return false;
    rest[2] = WakeUpsAtRest(t);
    SendUntilTaken(t, " ");
    if (!Shows(t, "About VeQ")) return false;
    t.WaitQuiet(500);
  }
  SendUntilTaken(t, kDown);
  t.Send(kEnter);
  if (!Shows(t, "ANSi Artist")) return false;
  if (rest) rest[3] = WakeUpsAtRest(t);
  for (int i = 1; i < c.Position; ++i) SendUntilTaken(t, kDown);
  t.WaitQuiet(300);
  SendUntilTaken(t, kEnter);
  if (!CursorIn(t, forms_test::LayoutOf(c.Position), 0)) return false;
  if (rest) rest[4] = WakeUpsAtRest(t);
  return true;
}

// The whole session in 24-bit colour: rest on every page, memory, allocations.
void WholeSession(benchmark::State& state) {
  const ApplicationCase& c = forms_test::ApplicationCases()[0];
  const FormLayout& form = forms_test::LayoutOf(c.Position);
  for (auto _ : state) {
    veq_test::AllocationCount counter(VEQ_ALLOCATION_COUNTER_PATH);
    PtyOptions options;
    options.Environment = counter.Environment();
    PtyTerminal t(VEQAPP_PATH, options);
    if (!t.WaitFor([&] { return t.Screen().find("1\u00b79\u00b79\u00b74") != std::string::npos; },
                   20000)) {
      state.SkipWithError("the title page did not come");
      return;
    }
    t.WaitQuiet(500);
    const uint64_t start_up = counter.Count();
    double rest[5] = {};
    if (!ToFirstField(t, c, rest)) {
      state.SkipWithError("a page did not come");
      return;
    }
    for (size_t i = 0; i < c.Answers.size(); ++i) {
      if (!CursorIn(t, form, i)) {
        state.SkipWithError("a field did not come");
        return;
      }
      Answer(t, form, c, i);
    }
    if (!Shows(t, "Thank you for using")) {
      state.SkipWithError("the thank-you page did not come");
      return;
    }
    const double thanks = WakeUpsAtRest(t);
    SendUntilTaken(t, kEnter);
    if (!Shows(t, "VeQ HQ")) {
      state.SkipWithError("the board page did not come");
      return;
    }
    const double board = WakeUpsAtRest(t);
    const double hwm = StatusKb(t.Pid(), "VmHWM");
    const uint64_t allocations = counter.Count() - start_up;
    SendUntilTaken(t, " ");
    t.WaitExit(15000);
    state.counters["wakeups_per_s_title"] = rest[0];
    state.counters["wakeups_per_s_main_menu"] = rest[1];
    state.counters["wakeups_per_s_about"] = rest[2];
    state.counters["wakeups_per_s_position_menu"] = rest[3];
    state.counters["wakeups_per_s_field"] = rest[4];
    state.counters["wakeups_per_s_thank_you"] = thanks;
    state.counters["wakeups_per_s_board_page"] = board;
    state.counters["peak_kB"] = hwm;
    state.counters["allocations_after_start_up"] = static_cast<double>(allocations);
  }
}
BENCHMARK(WholeSession)->Iterations(1)->Unit(benchmark::kMillisecond);

// dialog in the same harness: its menu and its form at rest, and its peak memory after some
// typing in the form.
void Dialog(benchmark::State& state) {
  const bool form = state.range(0) == 1;
  for (auto _ : state) {
    PtyOptions options;
    if (form)
      options.Args = {"--form", "Application", "15", "60",   "3", "Handle:", "1",  "1",  "",   "1",
                      "12",     "30",          "0",  "Age:", "2", "1",       "",   "2",  "12", "4",
                      "0",      "Town:",       "3",  "1",    "",  "3",       "12", "30", "0"};
    else
      options.Args = {"--menu", "Choose", "15", "40", "3", "1", "About", "2", "Apply", "3", "Quit"};
    PtyTerminal t("/usr/bin/dialog", options);
    if (!Shows(t, form ? "Handle:" : "Apply")) {
      state.SkipWithError("dialog did not show");
      return;
    }
    const double rest = WakeUpsAtRest(t);
    double peak = StatusKb(t.Pid(), "VmHWM");
    const uint64_t before = t.BytesReceived();
    // Down as the terminal sends it in the keypad mode dialog sets (ESC O B); ESC [ B would be
    // read as Esc, which ends dialog.
    if (form)
      t.Send("a");
    else
      t.Key(VTERM_KEY_DOWN);
    t.WaitQuiet(300);
    if (t.Exited()) {
      state.SkipWithError("dialog ended on the key");
      return;
    }
    const double bytes = static_cast<double>(t.BytesReceived() - before);
    if (form) {
      t.Send("rtist");
      t.WaitQuiet(200);
      peak = StatusKb(t.Pid(), "VmHWM");
    }
    state.counters["wakeups_per_s"] = rest;
    state.counters[form ? "bytes_per_keystroke" : "bytes_per_highlight"] = bytes;
    state.counters["peak_kB"] = peak;
    t.Send("\x1b");
    t.WaitExit(5000);
  }
}
BENCHMARK(Dialog)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

// Bytes for one keystroke in the first field and for the change from page 1 to page 2 (from
// the Enter that ends page 1 until the program is quiet in page 2's first field), by colours:
// 0 24-bit, 1 256 colours, 2 16 colours.
void FormBytes(benchmark::State& state) {
  const ApplicationCase& c = forms_test::ApplicationCases()[0];
  const FormLayout& form = forms_test::LayoutOf(c.Position);
  for (auto _ : state) {
    PtyOptions options;
    const int64_t mode = state.range(0);
    options.Term = mode == 2 ? "xterm" : "xterm-256color";
    options.ColorTerm = mode == 0 ? "truecolor" : "";
    options.AnswerQueries = mode == 0;  // libvterm answers that it takes 24-bit colour
    PtyTerminal t(VEQAPP_PATH, options);
    if (!ToFirstField(t, c, nullptr)) {
      state.SkipWithError("the form did not come");
      return;
    }
    t.WaitQuiet(300);
    uint64_t before = t.BytesReceived();
    t.Send("x");
    t.WaitQuiet(300);
    const double keystroke = static_cast<double>(t.BytesReceived() - before);
    t.Send("\x7f");
    t.WaitQuiet(300);
    for (size_t i = 0; i + 1 < form.Page2; ++i) {
      Answer(t, form, c, i);
      if (!CursorIn(t, form, i + 1)) {
        state.SkipWithError("a field did not come");
        return;
      }
    }
    const std::string& last = c.Answers[form.Page2 - 1];
    t.Send(last);
    t.WaitQuiet(300);
    before = t.BytesReceived();
    t.Send(kEnter);
    if (!CursorIn(t, form, form.Page2)) {
      state.SkipWithError("page 2 did not come");
      return;
    }
    t.WaitQuiet(500);
    state.counters["bytes_per_keystroke"] = keystroke;
    state.counters["bytes_per_page_change"] = static_cast<double>(t.BytesReceived() - before);
  }
}
BENCHMARK(FormBytes)->DenseRange(0, 2)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
