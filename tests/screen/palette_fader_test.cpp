// The palette fader through the virtual PC's DAC and retrace, step by step on the virtual clock.
#include "screen/palette_fader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "hosts/headless/headless.h"
#include "platform/clock.h"
#include "platform/machine.h"
#include "platform/ports.h"
#include "platform/vga.h"

namespace {

using Dac = std::array<uint8_t, 768>;

Dac CurrentDac() {
  Dac dac;
  std::memcpy(dac.data(), pc::DacColours(), dac.size());
  return dac;
}

// Records every DAC state the display shows while the program waits, so that each fade step
// can be checked on its own.
class RecordingHost : public headless::VirtualHost {
 public:
  void Wait(uint64_t deadline_micros) override {
    Dac dac = CurrentDac();
    if (states.empty() || states.back() != dac) states.push_back(dac);
    VirtualHost::Wait(deadline_micros);
  }
  std::vector<Dac> states;
};

void SetDac(const Dac& dac) {
  pc::PortOut(0x3C8, 0);
  for (uint8_t component : dac) pc::PortOut(0x3C9, component);
}

// A palette with every value 0..63 in it, so that the fades meet both ends of the range.
Dac RampPalette() {
  Dac dac;
  for (int i = 0; i < 768; ++i) dac[i] = static_cast<uint8_t>((i * 7) % 64);
  return dac;
}

class PaletteFaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::ResetMachine(host_, {});
    std::memset(&SavedPalette, 0, sizeof SavedPalette);
    std::memset(&WorkingPalette, 0, sizeof WorkingPalette);
  }

  // Runs a fade and checks it took 64 frames after the first retrace wait: it ends at the end of
  // a retrace, more than 64 and at most 65 frames after it began.
  template <typename Fade>
  void TimedFade(Fade fade) {
    uint64_t start = pc::NowMicros();
    fade();
    uint64_t end = pc::NowMicros();
    EXPECT_GT(end - start, 64 * pc::kFrameMicros);
    EXPECT_LE(end - start, 65 * pc::kFrameMicros);
    EXPECT_FALSE(pc::InVerticalRetrace(end));
    EXPECT_TRUE(pc::InVerticalRetrace(end - 1));
  }

  RecordingHost host_;
};

TEST_F(PaletteFaderTest, SavePaletteReadsTheWholeDac) {
  Dac ramp = RampPalette();
  SetDac(ramp);
  SavePalette();
  EXPECT_TRUE(std::equal(ramp.begin(), ramp.end(), SavedPalette.Rgb));
}

TEST_F(PaletteFaderTest, FadeOutLowersEveryComponentOnceAFrameToBlack) {
  Dac ramp = RampPalette();
  SetDac(ramp);
  host_.states.clear();
  TimedFade(FadeOut);
  EXPECT_EQ(CurrentDac(), Dac{});

  // The display showed the start, then each of the 63 steps that changed it.
  ASSERT_EQ(host_.states.size(), 64u);
  for (int step = 0; step < 64; ++step) {
    for (int i = 0; i < 768; ++i) {
      ASSERT_EQ(host_.states[step][i], std::max(0, ramp[i] - step)) << "step " << step;
    }
  }
}

TEST_F(PaletteFaderTest, FadeInRisesFromBlackToTheSavedPaletteWhateverTheDisplayShows) {
  Dac ramp = RampPalette();
  SetDac(ramp);
  SavePalette();
  Dac other;
  other.fill(40);
  SetDac(other);  // colours changed since the palette was saved, and not black
  host_.states.clear();
  TimedFade(FadeIn);
  EXPECT_EQ(CurrentDac(), ramp);

  // From the first step on every component is the smaller of the step and its saved value: a
  // component saved as 0 never rises, one saved as 63 arrives at the 63rd step.
  ASSERT_EQ(host_.states.size(), 64u);
  EXPECT_EQ(host_.states[0], other);
  for (int step = 1; step < 64; ++step) {
    for (int i = 0; i < 768; ++i) {
      ASSERT_EQ(host_.states[step][i], std::min<int>(step, ramp[i])) << "step " << step;
    }
  }
}

TEST_F(PaletteFaderTest, FadesOnABlackDisplayStillTake64Frames) {
  SavePalette();
  FadeOut();
  host_.states.clear();
  TimedFade(FadeOut);
  EXPECT_EQ(CurrentDac(), Dac{});
  ASSERT_EQ(host_.states.size(), 1u);  // black throughout

  TimedFade(FadeIn);
  EXPECT_TRUE(std::equal(SavedPalette.Rgb, SavedPalette.Rgb + 768, pc::DacColours()));
}

// A fade called after a gap in the program's reads of the status port (a Delay, a menu at rest)
// waits for the next retrace to begin and end, and then takes its 64 frames: a retrace that
// came and went during the gap is over and never ends the first wait. Called inside a retrace,
// the first wait ends with it. The moments are microseconds into a frame: drawing, the line
// before the retrace, inside the retrace, its last microsecond, just after it.
class FadeAfterAGap : public PaletteFaderTest, public testing::WithParamInterface<uint64_t> {};

// The first end of a vertical retrace at or after this moment.
uint64_t RetraceEndFrom(uint64_t micros) {
  uint64_t t = micros;
  while (!(pc::InVerticalRetrace(t) && !pc::InVerticalRetrace(t + 1))) ++t;
  return t + 1;
}

TEST_P(FadeAfterAGap, EndsSixtyFourFramesAfterTheNextRetracesEnd) {
  SetDac(RampPalette());
  SavePalette();
  for (auto fade : {FadeOut, FadeIn}) {
    const uint64_t call = (pc::FrameNumber() + 3) * pc::kFrameMicros + GetParam();
    host_.AdvanceTo(call);  // the gap: the clock moves on, nothing reads the port
    fade();
    const uint64_t due = RetraceEndFrom(call) + 64 * pc::kFrameMicros;
    EXPECT_GE(pc::NowMicros(), due) << "called " << GetParam() << " us into a frame";
    EXPECT_LT(pc::NowMicros(), due + 100) << "called " << GetParam() << " us into a frame";
  }
}

INSTANTIATE_TEST_SUITE_P(Moments, FadeAfterAGap,
                         testing::Values(uint64_t{0}, uint64_t{1000}, uint64_t{7000},
                                         uint64_t{13060}, uint64_t{13100}, uint64_t{13154},
                                         uint64_t{13155}, uint64_t{13255}),
                         [](const auto& info) {
                           return "at_" + std::to_string(info.param) + "_us";
                         });

}  // namespace
