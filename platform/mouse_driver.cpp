// Interrupt 33h: a small model of a Microsoft-compatible mouse driver.
#include "platform/mouse_driver.h"

#include <algorithm>

#include "platform/bios_data_area.h"
#include "platform/clock.h"
#include "platform/machine_state.h"
#include "platform/memory.h"
#include "platform/registers.h"

namespace pc {
namespace {

constexpr int kHostWidth = 640, kHostHeight = 400;

detail::MouseDriverState& D() {
  return detail::M().Mouse;
}

bool TextMode(uint8_t mode) {
  return mode <= 3 || mode == 7;
}

void ClampPosition() {
  D().X = std::clamp(D().X, D().MinX, D().MaxX);
  D().Y = std::clamp(D().Y, D().MinY, D().MaxY);
}

// The exact position is kept and only the answer is rounded: with granularity 8, X 323 reads as
// 320. Granularity must never be 0, as it divides here.
int ReadX() {
  return D().X - D().X % D().Granularity;
}
int ReadY() {
  return D().Y - D().Y % D().Granularity;
}

// A host position scaled into the driver's range.
int ScaleX(int host_x) {
  return D().MinX + host_x * (D().MaxX - D().MinX + 1) / kHostWidth;
}
// The + 1 counts both ends of the range, so the last host row reaches the maximum: with 0..199,
// row 399 gives 399 * 200 / 400 = 199, where 199 units would give 198.
int ScaleY(int host_y) {
  return D().MinY + host_y * (D().MaxY - D().MinY + 1) / kHostHeight;
}

// Leaves Buttons and the last host report alone, so a button held through the reset is not counted
// as a new press and the next report still moves the pointer by its distance from the last.
void Reset() {
  detail::MouseDriverState& d = D();
  uint8_t mode = bda::Byte(bda::kVideoMode);
  // A BIOS that keeps no rows byte (0) has the 25 rows of the adapters before the EGA.
  uint8_t rows_byte = bda::Byte(bda::kRowsMinusOne);
  // The byte holds the rows less one: 24 gives 25 rows and a text-mode MaxY of 199, 49 gives 50
  // rows and 399.
  int rows = rows_byte == 0 ? kTextRows : rows_byte + 1;
  d.MinX = 0;
  d.MaxX = 639;
  d.MinY = 0;
  // In a text mode the driver counts 8 units per cell; in graphics mode 6 single pixels.
  d.MaxY = TextMode(mode) ? rows * 8 - 1 : 199;
  d.Granularity = TextMode(mode) ? 8 : 1;
  d.X = (d.MaxX + 1) / 2;
  d.Y = (d.MaxY + 1) / 2;
  d.Handler = nullptr;
  d.HandlerMask = 0;
  d.PendingCount = 0;
  d.PendingHead = 0;
  for (int b = 0; b < 3; ++b) {
    d.PressCount[b] = d.ReleaseCount[b] = 0;
    d.LastPressX[b] = d.LastPressY[b] = d.LastReleaseX[b] = d.LastReleaseY[b] = 0;
  }
}

// Position and buttons are copied now, so a handler called later sees them as they were at the
// event. The caller must have updated both first.
void QueueHandlerCall(uint16_t conditions) {
  detail::MouseDriverState& d = D();
  if (!d.Handler || (conditions & d.HandlerMask) == 0) return;
  constexpr int kSlots = static_cast<int>(sizeof d.Pending / sizeof d.Pending[0]);
  if (d.PendingCount == kSlots) return;  // a real driver drops events it cannot deliver too
  d.Pending[(d.PendingHead + d.PendingCount) % kSlots] = {
      static_cast<uint16_t>(conditions & d.HandlerMask), static_cast<uint16_t>(ReadX()),
      static_cast<uint16_t>(ReadY()), d.Buttons};
  ++d.PendingCount;
}

}  // namespace

namespace detail {

// The non-zero values follow the clearing because a zero granularity would divide by zero in ReadX
// and ReadY.
void ResetMouseDriver() {
  M().Mouse = MouseDriverState{};
  M().Mouse.Granularity = 8;
  M().Mouse.MaxX = 639;
  M().Mouse.MaxY = 199;
  M().Mouse.X = 320;
  M().Mouse.Y = 100;
}

namespace {

// Marks the machine as inside the mouse handler for as long as it lives.
struct InHandlerScope {
  explicit InHandlerScope(Machine& m) : TheMachine(m) { TheMachine.InHandler = true; }
  ~InHandlerScope() { TheMachine.InHandler = false; }
  InHandlerScope(const InHandlerScope&) = delete;
  InHandlerScope& operator=(const InHandlerScope&) = delete;
  Machine& TheMachine;
};

}  // namespace

void DispatchMouseEvents() {
  Machine& m = M();
  MouseDriverState& d = m.Mouse;
  constexpr int kSlots = static_cast<int>(sizeof d.Pending / sizeof d.Pending[0]);
  while (d.PendingCount > 0 && m.InterruptFlag && !m.InHandler && d.Handler) {
    HandlerCall call = d.Pending[d.PendingHead];
    d.PendingHead = (d.PendingHead + 1) % kSlots;
    --d.PendingCount;
    Registers r;
    r.ax = call.Conditions;
    r.bx = call.Buttons;
    r.cx = call.X;
    r.dx = call.Y;
    FarProc handler = d.Handler;
    {
      // Out of the handler however it leaves, a program end thrown from inside it included.
      InHandlerScope in_handler(m);
      handler(r);
    }
    NoteChange();
  }
}

}  // namespace detail

void ReportPointer(int x, int y, uint8_t buttons) {
  detail::MouseDriverState& d = D();
  if (!detail::M().Config.MousePresent) return;
  x = std::clamp(x, 0, kHostWidth - 1);
  y = std::clamp(y, 0, kHostHeight - 1);
  int old_x = d.X, old_y = d.Y;
  if (d.Handler) {
    d.X = ScaleX(x);
    d.Y = ScaleY(y);
  } else if (d.HaveReport) {
    d.X += ScaleX(x) - ScaleX(d.ReportX);
    d.Y += ScaleY(y) - ScaleY(d.ReportY);
  }
  ClampPosition();
  d.HaveReport = true;
  d.ReportX = x;
  d.ReportY = y;
  uint16_t conditions = (d.X != old_x || d.Y != old_y) ? 1 : 0;
  buttons &= 7;
  // Condition bits per button: left 2/4, right 8/16, middle 32/64; presses counted.
  static constexpr uint8_t kButtonOrder[3] = {kLeftButton, kRightButton, kMiddleButton};
  for (int b = 0; b < 3; ++b) {
    uint8_t bit = kButtonOrder[b];
    bool was = d.Buttons & bit, now = buttons & bit;
    if (now && !was) {
      conditions = static_cast<uint16_t>(conditions | (2 << (2 * b)));
      ++d.PressCount[b];
      d.LastPressX[b] = ReadX();
      d.LastPressY[b] = ReadY();
    } else if (!now && was) {
      conditions = static_cast<uint16_t>(conditions | (4 << (2 * b)));
      ++d.ReleaseCount[b];
      d.LastReleaseX[b] = ReadX();
      d.LastReleaseY[b] = ReadY();
    }
  }
  d.Buttons = buttons;
  if (conditions) {
    detail::NoteChange();
    QueueHandlerCall(conditions);
  }
}

bool MouseHandlerInstalled() {
  return D().Handler != nullptr;
}
int MouseDriverX() {
  return D().X;
}
int MouseDriverY() {
  return D().Y;
}

namespace {

// Function 3: the buttons and the position. A loop that keeps finding them as they were may let
// the host sleep until the mouse moves.
void Status(Registers& r) {
  detail::PollService(
      detail::kPollMouse,
      [&r] {
        const detail::MouseDriverState& d = D();
        r.bx = d.Buttons;
        r.cx = static_cast<uint16_t>(ReadX());
        r.dx = static_cast<uint16_t>(ReadY());
        return static_cast<uint32_t>(r.bx) << 28 ^ static_cast<uint32_t>(r.cx) << 14 ^ r.dx;
      },
      [](uint64_t) { return detail::InputPollWake(detail::kPollMouse); });
}

}  // namespace

void Int33(Registers& r) {
  if (!detail::M().Config.MousePresent) {
    detail::WorkService();
    if (r.ax == 0) r.bx = 0;  // reset without a driver: AX stays 0
    return;
  }
  if (r.ax == 3) {
    Status(r);
    return;
  }
  detail::WorkService();
  detail::MouseDriverState& d = D();
  switch (r.ax) {
    case 0x0000:
      Reset();
      r.ax = 0xFFFF;
      r.bx = 2;
      break;
    case 0x0004:
      d.X = static_cast<int16_t>(r.cx);
      d.Y = static_cast<int16_t>(r.dx);
      ClampPosition();
      break;
    case 0x0005:
    case 0x0006: {
      int b = std::min<int>(r.bx, 2);
      bool press = r.ax == 5;
      r.ax = d.Buttons;
      r.bx = press ? d.PressCount[b] : d.ReleaseCount[b];
      r.cx = static_cast<uint16_t>(press ? d.LastPressX[b] : d.LastReleaseX[b]);
      r.dx = static_cast<uint16_t>(press ? d.LastPressY[b] : d.LastReleaseY[b]);
      (press ? d.PressCount[b] : d.ReleaseCount[b]) = 0;
      break;
    }
    case 0x0007:
    case 0x0008: {
      int a = static_cast<int16_t>(r.cx), b = static_cast<int16_t>(r.dx);
      int lo = std::min(a, b), hi = std::max(a, b);
      if (r.ax == 7) {
        d.MinX = lo;
        d.MaxX = hi;
      } else {
        d.MinY = lo;
        d.MaxY = hi;
      }
      ClampPosition();
      break;
    }
    case 0x000C:
      d.HandlerMask = r.cx;
      d.Handler = r.proc;
      d.PendingCount = 0;
      break;
    default:
      break;
  }
}

}  // namespace pc
