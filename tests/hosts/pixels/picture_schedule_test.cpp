// When the window and the web page compose the PC's picture: a change at a frame point at once,
// at most one picture a frame, and an unchanged picture again only when its blink phase turns.
#include "hosts/pixels/picture_schedule.h"

#include <gtest/gtest.h>

#include "hosts/pixels/frame.h"

namespace {

using pixels::kNoFrame;
using pixels::PictureSchedule;

TEST(PictureScheduleTest, TheFirstFramePointComposesAPicture) {
  PictureSchedule s;
  EXPECT_FALSE(s.AnyComposed());
  EXPECT_TRUE(s.DueAtFramePoint(0, false)) << "nothing shown yet: due whatever changed";
  s.Composed(0, false);
  EXPECT_TRUE(s.AnyComposed());
  EXPECT_EQ(s.NextFrame(), kNoFrame);
}

TEST(PictureScheduleTest, FramePoints) {
  constexpr uint64_t kBlink = pixels::kCursorBlinkFrames;
  struct Case {
    const char* Name;
    uint64_t ComposedAt;
    bool Blinks;
    uint64_t FramePoint;
    bool Changed;
    bool DueNow;
    uint64_t NextFrame;  // while waiting after that frame point, nothing composed
  };
  const Case cases[] = {
      {"a change in a later frame: at once", 10, false, 11, true, true, kNoFrame},
      {"a change in the same frame: at the next one", 10, false, 10, true, false, 11},
      {"a blinking picture changed in its frame: at the next", 10, true, 10, true, false, 11},
      {"unchanged and still: never", 10, false, 500, false, false, kNoFrame},
      {"unchanged, blinking, same phase: at the phase's turn", 9, true, 10, false, false,
       2 * kBlink},
      {"unchanged, blinking, the phase turned: at once", 15, true, 16, false, true, 2 * kBlink},
      {"unchanged, blinking, phases later: at once", 3, true, 40, false, true, kBlink},
  };
  for (const Case& c : cases) {
    PictureSchedule s;
    s.Composed(c.ComposedAt, c.Blinks);
    EXPECT_EQ(s.DueAtFramePoint(c.FramePoint, c.Changed), c.DueNow) << c.Name;
    EXPECT_EQ(s.NextFrame(), c.NextFrame) << c.Name;
  }
}

TEST(PictureScheduleTest, APendingPictureIsNoLongerDueOnceComposed) {
  PictureSchedule s;
  s.Composed(20, false);
  ASSERT_FALSE(s.DueAtFramePoint(20, true));
  ASSERT_EQ(s.NextFrame(), 21u);
  s.Composed(21, false);
  EXPECT_EQ(s.NextFrame(), kNoFrame);
  // A later frame point with nothing changed does not bring the old wait back.
  EXPECT_FALSE(s.DueAtFramePoint(21, false));
  EXPECT_EQ(s.NextFrame(), kNoFrame);
}

}  // namespace
