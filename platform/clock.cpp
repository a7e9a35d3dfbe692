#include "platform/clock.h"

#include "platform/machine_state.h"
#include "platform/ports.h"

namespace pc {
namespace {

// A frame of 449 lines: 400 drawn, then blanking with the vertical retrace on lines 412-413.
// Within a line the last fifth is the horizontal retrace.
constexpr uint64_t kRetraceStart = kFrameMicros * 412 / kLinesPerFrame;
constexpr uint64_t kRetraceEnd = kFrameMicros * 414 / kLinesPerFrame;
constexpr uint64_t kDrawnLines = 400;

}  // namespace

uint64_t NowMicros() {
  detail::Machine& m = detail::M();
  return m.TheHost ? m.TheHost->NowMicros() - m.StartMicros : 0;
}

uint64_t FrameNumber() {
  return NowMicros() / kFrameMicros;
}

uint64_t NextFrameMicros() {
  return (FrameNumber() + 1) * kFrameMicros;
}

uint64_t HostMicrosOfFrame(uint64_t frame) {
  return detail::M().StartMicros + frame * kFrameMicros;
}

bool InVerticalRetrace(uint64_t micros) {
  uint64_t in_frame = micros % kFrameMicros;
  return in_frame >= kRetraceStart && in_frame < kRetraceEnd;
}

bool DisplayBlank(uint64_t micros) {
  uint64_t in_frame = micros % kFrameMicros;
  uint64_t line_micros = in_frame * kLinesPerFrame;  // in units of 1 / kLinesPerFrame us
  uint64_t line = line_micros / kFrameMicros;
  if (line >= kDrawnLines) return true;
  uint64_t in_line = line_micros % kFrameMicros;
  return in_line * 5 >= kFrameMicros * 4;
}

namespace detail {

// The input status register as it stands at this moment: a retrace that began and ended since
// the last read is over, as on the hardware.
uint8_t ReadInputStatus(uint64_t micros) {
  uint8_t value = 0;
  if (InVerticalRetrace(micros)) value |= kStatusVerticalRetrace;
  if (DisplayBlank(micros)) value |= kStatusDisplayBlank;
  return value;
}

// When the display-blank bit next changes: at the start or the end of a line's horizontal
// retrace, or at the end of the frame's blanking.
uint64_t NextBlankChange(uint64_t now) {
  const uint64_t frame_start = now - now % kFrameMicros;
  const uint64_t line = now % kFrameMicros * kLinesPerFrame / kFrameMicros;
  const bool blank = DisplayBlank(now);
  if (line >= kDrawnLines || (blank && line + 1 == kDrawnLines)) return frame_start + kFrameMicros;
  // In units of 1 / kLinesPerFrame us from the frame's start, as DisplayBlank counts.
  uint64_t change =
      blank ? (line + 1) * kFrameMicros : line * kFrameMicros + (kFrameMicros * 4 + 4) / 5;
  uint64_t at = frame_start + (change + kLinesPerFrame - 1) / kLinesPerFrame;
  while (at <= now || (DisplayBlank(at) == blank && at < frame_start + kFrameMicros)) ++at;
  return at;
}

// When the vertical retrace bit next changes.
uint64_t NextRetraceChange(uint64_t now) {
  uint64_t frame_start = now - now % kFrameMicros;
  uint64_t in_frame = now % kFrameMicros;
  if (in_frame < kRetraceStart) return frame_start + kRetraceStart;
  if (in_frame < kRetraceEnd) return frame_start + kRetraceEnd;
  return frame_start + kFrameMicros + kRetraceStart;
}

}  // namespace detail
}  // namespace pc
