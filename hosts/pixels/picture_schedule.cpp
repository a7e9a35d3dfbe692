/*
 * Decides when to compose by comparing the current frame with the one last passed to Composed.
 */
#include "hosts/pixels/picture_schedule.h"

#include "hosts/pixels/frame.h"

namespace pixels {

void PictureSchedule::Composed(uint64_t frame, bool blinks) {
  composed_ = true;
  blinks_ = blinks;
  pending_ = false;
  frame_ = frame;
}

bool PictureSchedule::DueAtFramePoint(uint64_t frame, bool changed) {
  // Cleared on each call, so changed must stay true until Composed, or the waiting change is
  // forgotten.
  pending_ = false;
  if (!composed_ || changed) {
    pending_ = composed_ && frame == frame_;
    return !pending_;
  }
  return blinks_ && frame / kCursorBlinkFrames != frame_ / kCursorBlinkFrames;
}

uint64_t PictureSchedule::NextFrame() const {
  if (pending_) return frame_ + 1;
  if (blinks_) return (frame_ / kCursorBlinkFrames + 1) * kCursorBlinkFrames;
  return kNoFrame;
}

}  // namespace pixels
