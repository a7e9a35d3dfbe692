// The key reader: console keys, extended keys and the mouse's moves and clicks folded into one
// stream of one-byte key codes.
#include "input/key_reader.h"

#include <array>

#include "platform/console.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "platform/registers.h"

VEQ_STATE bool MouseKeys;
VEQ_STATE int16_t HorizontalDeadZone;

namespace {

// The pointer is put here at the start of every call: cell column 39, row 12 of 8 x 8 cells.
constexpr uint16_t kCentreX = 319;
constexpr uint16_t kCentreY = 103;
constexpr int16_t kReferenceColumn = 40;
constexpr int16_t kReferenceRow = 13;
constexpr int16_t kVerticalDeadZone = 1;

// Extended keys by scan code: the key code, or -1 for a key that is dropped.
struct ScanRange {
  uint8_t First, Last;
  int Add;
};
constexpr ScanRange kExtendedRanges[] = {
    {15, 15, 128},   // Shift+Tab
    {16, 25, 128},   // Alt+Q .. Alt+P
    {30, 38, 128},   // Alt+A .. Alt+L
    {44, 50, 128},   // Alt+Z .. Alt+M
    {59, 68, 128},   // F1 .. F10
    {71, 73, 128},   // Home, Up, PgUp
    {75, 75, 128},   // Left
    {77, 77, 128},   // Right
    {79, 83, 128},   // End, Down, PgDn, Ins, Del
    {84, 127, 128},  // Shift/Ctrl/Alt+F1..F10, Ctrl+PrtSc .. Ctrl+Home, Alt+1 .. Alt+8
    {128, 140, 6},   // Alt+9, Alt+0, Alt+-, Alt+=, Ctrl+PgUp, F11, F12 and their shifts
};

constexpr std::array<int16_t, 256> MakeExtendedTable() {
  std::array<int16_t, 256> table{};
  for (auto& code : table) code = -1;
  for (const ScanRange& range : kExtendedRanges)
    for (int scan = range.First; scan <= range.Last; ++scan)
      table[scan] = static_cast<int16_t>(scan + range.Add);
  return table;
}
constexpr std::array<int16_t, 256> kExtendedKeyCodes = MakeExtendedTable();

// After a click: the pause that paces a held button, then the driver's press count of that
// button emptied.
void SettleClick(uint16_t button) {
  pc::Delay(200);
  for (;;) {
    pc::Registers regs;
    regs.ax = 5;
    regs.bx = button;
    pc::Int33(regs);
    if (regs.bx == 0) break;
  }
}

// One look at the mouse: the code it gives now, or 0 for none.
KeyCode PollMouse() {
  pc::Registers regs;
  regs.ax = 3;
  pc::Int33(regs);
  const int16_t column = static_cast<int16_t>(regs.cx >> 3);
  const int16_t row = static_cast<int16_t>(regs.dx >> 3);
  const bool left = regs.bx & 1;
  const bool right = regs.bx & 2;

  KeyCode code = 0;
  if (left && !right) {
    code = kLeftClick;
    SettleClick(0);
  } else if (right && !left) {
    code = kRightClick;
    SettleClick(1);
  }

  // A move replaces a click seen in the same look. All of it in signed 16-bit arithmetic.
  if (static_cast<int16_t>(row - kReferenceRow) > kVerticalDeadZone) {
    code = kMouseDown;
  } else if (static_cast<int16_t>(kReferenceRow - row) > kVerticalDeadZone) {
    code = kMouseUp;
  } else if (static_cast<int16_t>(column - kReferenceColumn) > HorizontalDeadZone) {
    code = kMouseRight;
  } else if (static_cast<int16_t>(kReferenceColumn - column) > HorizontalDeadZone) {
    code = kMouseLeft;
  }
  return code;
}

}  // namespace

void KeyReaderStart() {
  MouseKeys = false;
  // Without a mouse driver the offset half of the mouse interrupt's vector is 0.
  if (pc::PeekW(pc::kVectorSegment, pc::VectorOffset(pc::kMouseInterrupt)) == 0) return;
  pc::Registers regs;
  regs.ax = 0;
  pc::Int33(regs);
  MouseKeys = regs.ax != 0;
}

KeyCode GetKey() {
  if (MouseKeys) {
    pc::Registers regs;
    regs.ax = 4;
    regs.cx = kCentreX;
    regs.dx = kCentreY;
    pc::Int33(regs);
  }

  KeyCode mouse_code = 0;
  for (;;) {
    if (MouseKeys) mouse_code = PollMouse();
    if (pc::KeyPressed() || mouse_code != 0) break;
  }
  // A key pending beside a mouse code waits for the next call.
  if (mouse_code != 0) return mouse_code;

  // From here on only the keyboard counts, also after a dropped extended key.
  for (;;) {
    const uint8_t character = pc::ReadKey();
    if (character != 0) return character;
    const int16_t code = kExtendedKeyCodes[pc::ReadKey()];
    if (code >= 0) return static_cast<KeyCode>(code);
  }
}

void WaitOrKey(int16_t ms) {
  int16_t step = 1;
  while (ms / 100 > step) {
    // Waits 100 ms and adds 1 to step, again and again, until a key is pending at the end of a
    // step or step reaches ms div 100: the host sleeps through the steps in one wait.
    step =
        static_cast<int16_t>(step + pc::DelayUntilKey(static_cast<uint16_t>(ms / 100 - step), 100));
    if (pc::KeyPressed()) {
      step = 32767;
      GetKey();
    }
  }
}

void FlushKeyboard() {
  pc::Registers regs;
  regs.ax = 0x0C06;
  regs.SetDL(0xFF);
  pc::Int21(regs);
}
