/*
 * Runs a program on its own thread in strict turns with the test's thread, under a virtual clock
 * that Host::Wait moves on. Resume gives the turn away through program_turn_ and sleeps until
 * Host::Wait hands it back at a pause, or ProgramThread at the end. Much of the other shared state
 * is used without the lock and relies on those turns. The waiting calls are loops over Resume;
 * input calls change the paused machine and raise input_given_, which ends the program's current
 * wait.
 */
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "hosts/headless/headless.h"
#include "platform/cp437.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/memory.h"
#include "platform/mouse_driver.h"
#include "platform/vga.h"

namespace headless {
namespace {

// Thrown on the program thread when a Session ends before its program did.
struct SessionAbort {};

FailureReporter g_reporter = nullptr;

void AppendUtf8(std::string& out, char32_t c) {
  char bytes[4];
  out.append(bytes, static_cast<size_t>(pc::EncodeUtf8(c, bytes)));
}

}  // namespace

FailureReporter SetFailureReporter(FailureReporter reporter) {
  FailureReporter previous = g_reporter;
  g_reporter = reporter;
  return previous;
}

void ReportFailure(const std::string& message) {
  if (g_reporter) {
    g_reporter(message);
  } else {
    std::fprintf(stderr, "headless: %s\n", message.c_str());
  }
}

Session::Session(void (*entry)(), const Options& options) : entry_(entry), options_(options) {
  host_.Owner = this;
  host_.SetDate(options.Date);
  std::string pattern = (std::filesystem::temp_directory_path() / "veq-test-XXXXXX").string();
  if (mkdtemp(pattern.data())) {
    directory_ = pattern;
  } else {
    ReportFailure("cannot make a temporary directory");
  }
  // Started last, once the fields that ProgramThread and Host::Wait use are set; the thread then
  // sleeps until the first Resume, so construction runs none of the program.
  thread_ = std::thread([this] { ProgramThread(); });
}

Session::~Session() {
  {
    std::unique_lock lock(mutex_);
    // The program thread is asleep here, before its start or in Host::Wait. aborting_ is set
    // together with the turn, so on waking it ends instead of running on. The lock is released
    // before the join because ProgramThread needs it to finish.
    if (!exited_) {
      aborting_ = true;
      program_turn_ = true;
      cv_.notify_all();
    }
  }
  thread_.join();
  if (!directory_.empty()) {
    std::error_code ignored;
    // A test may have taken the owner's permissions away, and without them emptying the directory
    // could fail.
    std::filesystem::permissions(directory_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(directory_, ignored);
  }
}

void Session::ProgramThread() {
  {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [this] { return program_turn_; });
    if (aborting_) {
      exited_ = true;
      program_turn_ = false;
      cv_.notify_all();
      return;
    }
  }
  int code = -1;
  try {
    code = pc::RunProgram(host_,
                          {.MousePresent = options_.Mouse,
                           .VgaDisplayQueries = options_.VgaDisplayQueries,
                           .Directory = directory_.c_str(),
                           .NeverSleeps = options_.NeverSleeps,
                           .DeliverTo = options_.DeliverTo},
                          entry_);
  } catch (const SessionAbort&) {
    code = -1;
  }
  std::unique_lock lock(mutex_);
  exited_ = true;
  exit_code_ = code;
  program_turn_ = false;
  cv_.notify_all();
}

void Session::Resume(uint64_t until_micros, bool pause_at_every_wait) {
  std::unique_lock lock(mutex_);
  // After the end no thread is left to hand the turn back, so the wait below would never return.
  if (exited_) return;
  run_limit_ = until_micros;
  pause_at_every_wait_ = pause_at_every_wait;
  started_ = true;
  program_turn_ = true;
  cv_.notify_all();
  cv_.wait(lock, [this] { return !program_turn_; });
}

// Runs on the program thread. With a deadline of 5000, a run limit of 3000 and no pause at every
// wait, the clock goes from 0 to 3000 and the program pauses; a next run up to 10000 takes it to
// 5000, where the wait returns.
void Session::Host::Wait(uint64_t deadline_micros) {
  Session& s = *Owner;
  ++s.waits_;
  // As a host that sleeps: the wait ends at its deadline or when the test gives input, not
  // when a run's time is up (the program then sleeps on into the next run).
  for (;;) {
    if (s.pause_at_every_wait_ || now_ >= s.run_limit_) {
      std::unique_lock lock(s.mutex_);
      s.program_turn_ = false;
      s.cv_.notify_all();
      s.cv_.wait(lock, [&s] { return s.program_turn_; });
      // Unwinds the program's stack to the catch in ProgramThread; leaving this block releases the
      // lock, which ProgramThread then takes again.
      if (s.aborting_) throw SessionAbort{};
    }
    // A wait always lets at least a microsecond pass, so a busy program still moves the clock.
    // Input the test gave ends any wait there, as input ends a real host's wait.
    const bool input = s.input_given_;
    // Cleared as it is read, so input given during one pause ends one wait and not the next as
    // well.
    s.input_given_ = false;
    deadline_micros = input ? now_ + 1 : std::max(deadline_micros, now_ + 1);
    uint64_t target = std::min(deadline_micros, s.run_limit_);
    if (target > now_) now_ = target;
    DeliverDue();
    if (input || now_ >= deadline_micros) return;
  }
}

bool Session::RunUntil(const std::function<bool()>& done, uint64_t timeout_ms,
                       std::string_view what) {
  uint64_t end = host_.NowMicros() + timeout_ms * 1000;
  // The machine is reset when the program starts: nothing is checked before that.
  if (!started_) Resume(end, true);
  for (;;) {
    // The condition is tested before the two failures, so one that holds in the program's last
    // state or exactly at the time limit still counts as met.
    if (done()) return true;
    if (exited_) {
      ReportFailure("the program ended (exit code " + std::to_string(exit_code_) + ") before " +
                    std::string(what) + "\n" + ScreenDump());
      return false;
    }
    if (host_.NowMicros() >= end) {
      ReportFailure("timed out after " + std::to_string(timeout_ms) + " virtual ms waiting for " +
                    std::string(what) + "\n" + ScreenDump());
      return false;
    }
    Resume(end, true);
  }
}

bool Session::WaitForText(std::string_view text, int column, int row, uint64_t timeout_ms) {
  std::ostringstream what;
  what << "\"" << text << "\" at column " << column << ", row " << row;
  return RunUntil([&] { return TextAt(column, row, static_cast<int>(text.size())) == text; },
                  timeout_ms, what.str());
}

bool Session::WaitUntilIdle(uint64_t timeout_ms) {
  return RunUntil([] { return pc::CurrentWaitReason() == pc::WaitReason::Input; }, timeout_ms,
                  "the program to wait for input");
}

void Session::Advance(uint64_t ms) {
  AdvanceMicros(ms * 1000);
}

void Session::AdvanceMicros(uint64_t micros) {
  // Host::Wait caps the clock at the run limit, so time stops exactly at end unless the program
  // ends sooner.
  const uint64_t end = host_.NowMicros() + micros;
  while (!exited_ && host_.NowMicros() < end) Resume(end, false);
}

int Session::WaitForExit(uint64_t timeout_ms) {
  uint64_t end = host_.NowMicros() + timeout_ms * 1000;
  while (!exited_ && host_.NowMicros() < end) Resume(end, false);
  if (!exited_) {
    ReportFailure("the program did not end within " + std::to_string(timeout_ms) + " virtual ms\n" +
                  ScreenDump());
    return -1;
  }
  return exit_code_;
}

void Session::Type(std::string_view text) {
  input_given_ = true;
  for (char c : text) {
    KeyStroke k = NamedKey(std::string_view(&c, 1));
    if (!pc::PushPastedKey(k.Character, k.ScanCode)) ReportFailure("the paste queue is full");
  }
}

void Session::Key(std::string_view name) {
  input_given_ = true;
  host_.TypeKey(NamedKey(name));
}

void Session::Keys(std::initializer_list<std::string_view> names) {
  for (std::string_view name : names) Key(name);
}

void Session::PushKey(uint8_t character, uint8_t scan_code) {
  input_given_ = true;
  host_.TypeKey({character, scan_code});
}

void Session::MoveMouse(int x, int y) {
  input_given_ = true;
  mouse_x_ = x;
  mouse_y_ = y;
  pc::ReportPointer(x, y, buttons_);
}

void Session::MoveMouseToCell(int column0, int row0) {
  // A cell is 8 by 16 pixels: cell (10, 5) gives pixel (80, 80).
  MoveMouse(column0 * 8, row0 * 16);
}

void Session::Press(uint8_t buttons) {
  input_given_ = true;
  // Buttons already down stay down: with 1 held, pressing 2 reports 3.
  buttons_ = static_cast<uint8_t>(buttons_ | buttons);
  pc::ReportPointer(mouse_x_, mouse_y_, buttons_);
}

void Session::Release(uint8_t buttons) {
  input_given_ = true;
  buttons_ = static_cast<uint8_t>(buttons_ & ~buttons);
  pc::ReportPointer(mouse_x_, mouse_y_, buttons_);
}

// Both reports are made while the program is paused, so it does not run and no virtual time passes
// between them.
void Session::Click(uint8_t buttons) {
  Press(buttons);
  Release(buttons);
}

std::string Session::RowText(int row) const {
  return TextAt(1, row, pc::kTextColumns);
}

std::string Session::TextAt(int column, int row, int length) const {
  const uint8_t* text = pc::CurrentDisplay().Text;
  std::string out;
  for (int i = 0; i < length; ++i) {
    // Cells run on from one row to the next: column 79 of row 1 with length 4 takes the last two
    // cells of row 1 and the first two of row 2. Past the last cell the text comes back short.
    int cell = (row - 1) * pc::kTextColumns + (column - 1) + i;
    if (cell < 0 || cell >= pc::kTextCells) break;
    out += static_cast<char>(text[cell * 2]);
  }
  return out;
}

uint8_t Session::CharAt(int column, int row) const {
  // A cell is its character byte, then its attribute byte. Column and row must lie on the screen.
  return pc::CurrentDisplay().Text[((row - 1) * pc::kTextColumns + (column - 1)) * 2];
}

uint8_t Session::AttrAt(int column, int row) const {
  return pc::CurrentDisplay().Text[((row - 1) * pc::kTextColumns + (column - 1)) * 2 + 1];
}

std::array<uint8_t, 768> Session::Dac() const {
  std::array<uint8_t, 768> dac;
  const uint8_t* colours = pc::CurrentDisplay().Dac;
  std::copy(colours, colours + 768, dac.begin());
  return dac;
}

CursorInfo Session::Cursor() const {
  const pc::TextCursor c = pc::CurrentCursor();
  return {c.Column + 1, c.Row + 1, c.StartLine, c.EndLine};
}

uint64_t Session::NowMicros() const {
  // The host's interface declares NowMicros without const, though here it only reads the clock.
  return const_cast<Host&>(host_).NowMicros();
}

std::string Session::ScreenDump() const {
  std::string out = "    +" + std::string(pc::kTextColumns, '-') + "+\n";
  for (int row = 1; row <= pc::kTextRows; ++row) {
    char label[8];
    std::snprintf(label, sizeof label, "%3d |", row);
    out += label;
    for (int col = 1; col <= pc::kTextColumns; ++col)
      AppendUtf8(out, pc::kCp437ToUnicode[CharAt(col, row)]);
    out += "|\n";
  }
  out += "    +" + std::string(pc::kTextColumns, '-') + "+\n";
  return out;
}

}  // namespace headless
