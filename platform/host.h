// What a host gives the virtual PC: the clock, the blocking wait during which input arrives,
// the picture, the speaker, the date and the error report.
#pragma once

#include <cstdint>

namespace pc {

// A wait's deadline when only input can end it.
constexpr uint64_t kNoDeadline = UINT64_MAX;

struct HostDate {
  uint16_t Year = 1994;
  uint8_t Month = 1;    // 1..12
  uint8_t Day = 1;      // 1..31
  uint8_t Weekday = 6;  // 0 = Sunday
};

// The host machine's local date now: what a host on a real machine answers for Today().
HostDate LocalDate();

class Host {
 public:
  virtual ~Host() = default;
  // Microseconds since some fixed start; never goes back.
  virtual uint64_t NowMicros() = 0;
  // Nothing new for the program until input arrives or the clock reaches the deadline: present
  // the screen if a frame is due, then block. Input that arrives is delivered into the machine
  // (PushKey, ReportPointer, SetShiftFlags) before returning. May return early. With
  // kNoDeadline only input ends the wait: the host sleeps until then (waking on its own only
  // for what it shows, such as a picture still to present or a blinking cursor).
  virtual void Wait(uint64_t deadline_micros) = 0;
  // The speaker: a tone in Hz, or 0 for silence.
  virtual void Sound(uint16_t hz) = 0;
  virtual HostDate Today() = 0;
  // The run-time error report of a failed file operation, just before the program ends with
  // the error number as exit status.
  virtual void RuntimeError(int error_number, const char* message) = 0;
};

}  // namespace pc
