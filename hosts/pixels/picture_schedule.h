// When a host that composes the PC's picture itself (the window, the web page) composes the
// next one. At each of the PC's frame points a picture whose sources changed is composed, but
// at most one a frame: a change in a frame that already has its picture waits for the start of
// the next. An unchanged picture is composed again only when its blink phase turns, and only
// when something on it blinks.
#pragma once

#include <cstdint>

namespace pixels {

constexpr uint64_t kNoFrame = UINT64_MAX;

class PictureSchedule {
 public:
  // A picture taken in this frame was composed; blinks: something on it blinks.
  void Composed(uint64_t frame, bool blinks);
  // At a frame point in this frame, with the machine's picture changed since the last one
  // composed or not: whether to compose one now. A change that must wait makes the picture
  // pending until one is composed.
  bool DueAtFramePoint(uint64_t frame, bool changed);
  // While the host waits: the frame at whose start the next picture falls due, kNoFrame when
  // only a change can bring one.
  uint64_t NextFrame() const;
  // Whether any picture has been composed.
  bool AnyComposed() const { return composed_; }
  // Whether a change waits for its picture (not only a blink phase).
  bool Pending() const { return pending_; }

 private:
  bool composed_ = false;
  bool blinks_ = false;
  bool pending_ = false;
  uint64_t frame_ = 0;  // the frame the last picture was taken in
};

}  // namespace pixels
