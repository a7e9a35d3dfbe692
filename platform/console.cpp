// The console services: line output, keyboard, waits, speaker, cursor and the end of a run.
#include "platform/console.h"

#include <algorithm>

#include "platform/bios_data_area.h"
#include "platform/clock.h"
#include "platform/machine_state.h"
#include "platform/memory.h"
#include "platform/registers.h"

namespace pc {

namespace {

constexpr int kColumns = kTextColumns;
constexpr int kRows = kTextRows;

// Zero-based cell; the odd byte takes the current TextAttr, so a colour change affects only cells
// written later.
void PutCell(int col, int row, uint8_t ch) {
  PokeW(kColourTextSegment, static_cast<uint16_t>((row * kColumns + col) * 2),
        static_cast<uint16_t>(ch | (detail::M().Console.TextAttr << 8)));
}

// Copies upwards in ascending address order, so each byte is read before it is overwritten. With
// 80 x 25 cells, 3840 bytes move, the top row is lost and the bottom row becomes spaces in the
// current colours.
void ScrollUp() {
  uint8_t* screen = MutableRamAt(Linear(kColourTextSegment, 0));
  for (int i = 0; i < (kRows - 1) * kColumns * 2; ++i) screen[i] = screen[i + kColumns * 2];
  for (int col = 0; col < kColumns; ++col) PutCell(col, kRows - 1, ' ');
}

// A character waits: in the keyboard buffer, or an extended key's second byte not yet read.
bool KeyPending() {
  return detail::M().Console.ScanPending || detail::KeyWaiting();
}

// Takes zero-based positions, while GotoXY and WhereX count from 1. BIOS function 02h wants the
// row in DH, the column in DL and the page in BH.
void SetCursor(int col, int row) {
  Registers r;
  r.ax = 0x0200;
  r.bx = 0;
  r.dx = static_cast<uint16_t>((row << 8) | col);
  Int10(r);
}

}  // namespace

void PrepareConsole() {
  // The machine starts in colour text mode 3; the console's colours come from the screen at the
  // cursor, the break check is on.
  detail::ConsoleState& c = detail::M().Console;
  // A row is 160 bytes and the attribute follows its character: column 1, row 2 gives offset 161.
  c.TextAttr = PeekB(kColourTextSegment,
                     static_cast<uint16_t>((WhereY() - 1) * 160 + (WhereX() - 1) * 2 + 1));
  c.BreakCheck = true;
}

void SetBreakCheck(bool on) {
  detail::WorkService();
  detail::M().Console.BreakCheck = on;
}

bool BreakCheck() {
  return detail::M().Console.BreakCheck;
}

void SetTextColours(uint8_t foreground, uint8_t background) {
  // Attribute bit 7 is blink, so the background keeps three bits and blink comes from the
  // foreground. Foreground 8Eh on background 1 gives 9Eh.
  detail::M().Console.TextAttr =
      static_cast<uint8_t>((foreground & 0x0F) | ((background & 0x07) << 4) | (foreground & 0x80));
}

uint8_t TextAttr() {
  return detail::M().Console.TextAttr;
}

void WriteLine(std::string_view text) {
  detail::WorkService();
  int col = WhereX() - 1;
  int row = WhereY() - 1;
  for (char c : text) {
    PutCell(col, row, static_cast<uint8_t>(c));
    if (++col == kColumns) {
      col = 0;
      if (++row == kRows) {
        ScrollUp();
        row = kRows - 1;
      }
    }
  }
  col = 0;
  if (++row == kRows) {
    ScrollUp();
    row = kRows - 1;
  }
  SetCursor(col, row);
}

void ClearScreen() {
  detail::WorkService();
  for (int row = 0; row < kRows; ++row)
    for (int col = 0; col < kColumns; ++col) PutCell(col, row, ' ');
  SetCursor(0, 0);
}

bool KeyPressed() {
  bool answer = false;
  detail::PollService(
      detail::kPollKey,
      [&answer] {
        answer = KeyPending();
        return static_cast<uint32_t>(answer);
      },
      // A key waiting is what ends a wait for one: the program goes on to read it at once.
      [&answer](uint64_t now) { return answer ? now : detail::InputPollWake(detail::kPollKey); });
  return answer;
}

uint8_t ReadKey() {
  detail::WorkService();
  detail::ConsoleState& c = detail::M().Console;
  if (c.ScanPending) {
    c.ScanPending = false;
    return c.PendingScan;
  }
  while (!detail::KeyWaiting()) detail::WaitFor(kNoDeadline, WaitReason::Input);
  uint16_t key = detail::TakeKey();
  uint8_t ch = static_cast<uint8_t>(key & 0xFF);
  if (ch == 0) {
    c.ScanPending = true;
    c.PendingScan = static_cast<uint8_t>(key >> 8);
  }
  return ch;
}

void Delay(uint16_t ms) {
  detail::WorkService();
  detail::NoteTimeLooked();
  uint64_t deadline = NowMicros() + uint64_t{ms} * 1000;
  while (NowMicros() < deadline) detail::WaitFor(deadline, WaitReason::Time);
}

uint16_t DelayUntilKey(uint16_t steps, uint16_t step_ms) {
  detail::WorkService();
  detail::NoteTimeLooked();
  const uint64_t step = uint64_t{step_ms} * 1000;
  if (step == 0) return KeyPending() ? std::min<uint16_t>(steps, 1) : steps;
  uint64_t begun = NowMicros();  // when the step under way began
  uint16_t ended = 0;            // steps ended with no key pending at their end
  while (ended < steps) {
    // With a key pending the step under way is the last; else the last of all, unless input
    // comes first.
    const bool key = KeyPending();
    const uint64_t until = begun + (key ? 1 : steps - ended) * step;
    const uint64_t woke = detail::WaitFor(until, WaitReason::Time);
    const uint64_t now = NowMicros();
    if (!key && woke > begun) {
      // The steps that ended before the host woke ended with no key pending: none came then.
      const uint64_t passed = std::min<uint64_t>((woke - begun - 1) / step, steps - ended - 1);
      ended = static_cast<uint16_t>(ended + passed);
      begun += passed * step;
    }
    // Input that is not a key (the mouse) leaves the step under way going on.
    if (now < begun + step) continue;
    // The step under way ends now: at its end, or later when the mouse handler, run at the
    // input that woke the host, outlasted it; the next one begins then.
    ++ended;
    begun = now;
    if (KeyPending()) break;
  }
  return ended;
}

void Sound(uint16_t hz) {
  detail::WorkService();
  if (detail::M().TheHost) detail::M().TheHost->Sound(hz);
}

void NoSound() {
  Sound(0);
}

void GotoXY(uint8_t column, uint8_t row) {
  // Checked before subtracting, as column 0 would become -1 and spill into the row bits of DX.
  if (column < 1 || column > kColumns || row < 1 || row > kRows) return;
  SetCursor(column - 1, row - 1);
}

uint8_t WhereX() {
  return static_cast<uint8_t>(bda::Byte(bda::kCursorColumn) + 1);
}
uint8_t WhereY() {
  return static_cast<uint8_t>(bda::Byte(bda::kCursorRow) + 1);
}

uint8_t WindowBottom() {
  return kRows - 1;
}

void EndProgram(int exit_code) {
  // An exception, so destructors run on the way out; a catch-all in between must rethrow it.
  throw ProgramEnd{exit_code};
}

}  // namespace pc
