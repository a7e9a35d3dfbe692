/*
 * Keeps a virtual clock in microseconds and feeds scheduled keys and pointer reports to the
 * virtual PC as their moments pass. Input sits in one queue sorted by time; Wait and AdvanceTo
 * move the clock first and then drain whatever has come due. Tones and keys that could not be
 * pushed are recorded with the clock's time.
 */
#include <algorithm>
#include <stdexcept>
#include <vector>

#include "hosts/headless/headless.h"
#include "platform/keyboard.h"
#include "platform/mouse_driver.h"

namespace headless {

namespace {
// A program waiting this long on the virtual clock with nothing scheduled is stuck.
constexpr uint64_t kVirtualTimeLimit = 4ull * 3600 * 1000000;
}  // namespace

void VirtualHost::Sound(uint16_t hz) {
  tones_.push_back({now_, hz});
}

void VirtualHost::TypeKey(KeyStroke key) {
  if (!pc::PushKey(key.Character, key.ScanCode)) dropped_.push_back(now_);
}

void VirtualHost::RuntimeError(int error_number, const char* message) {
  error_number_ = error_number;
  error_message_ = message;
}

void VirtualHost::Schedule(const ScheduledInput& input) {
  // After everything scheduled for the same moment or earlier, so input keeps its order.
  auto later = std::upper_bound(
      scheduled_.begin(), scheduled_.end(), input.AtMicros,
      [](uint64_t at, const ScheduledInput& other) { return at < other.AtMicros; });
  scheduled_.insert(later, input);
}

void VirtualHost::ScheduleKey(uint64_t at_micros, KeyStroke key) {
  Schedule({at_micros, true, key, 0, 0, 0});
}

void VirtualHost::SchedulePointer(uint64_t at_micros, int x, int y, uint8_t buttons) {
  Schedule({at_micros, false, {}, x, y, buttons});
}

void VirtualHost::DeliverDue() {
  size_t n = 0;
  while (n < scheduled_.size() && scheduled_[n].AtMicros <= now_) {
    const ScheduledInput& in = scheduled_[n];
    if (in.IsKey)
      TypeKey(in.Key);
    else
      pc::ReportPointer(in.X, in.Y, in.Buttons);
    ++n;
  }
  scheduled_.erase(scheduled_.begin(), scheduled_.begin() + static_cast<long>(n));
}

void VirtualHost::AdvanceTo(uint64_t micros) {
  // An earlier time leaves the clock where it is; input already due is still delivered.
  now_ = std::max(now_, micros);
  DeliverDue();
}

void VirtualHost::Wait(uint64_t deadline_micros) {
  DeliverDue();
  // At least one microsecond passes even for a deadline already behind, so a polling loop still
  // moves time on.
  uint64_t target = std::max(deadline_micros, now_ + 1);
  // Stops early at the next input: at 100, with a deadline of 500 and a key at 300, the clock goes
  // to 300.
  if (!scheduled_.empty() && scheduled_.front().AtMicros < target)
    target = std::max(now_, scheduled_.front().AtMicros);
  if (target > kVirtualTimeLimit)
    throw std::runtime_error("the program waited four virtual hours with no input scheduled");
  now_ = target;
  DeliverDue();
}

}  // namespace headless
