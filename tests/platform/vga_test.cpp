// The VGA's colour registers, the input status register's timing and the video BIOS answers.
#include <gtest/gtest.h>

#include "hosts/headless/headless.h"
#include "platform/clock.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "platform/ports.h"
#include "platform/registers.h"
#include "platform/vga.h"

namespace {

class VgaTest : public ::testing::Test {
 protected:
  void Reset(pc::MachineConfig config = {}) { pc::ResetMachine(host_, config); }
  void SetUp() override { Reset(); }
  headless::VirtualHost host_;
};

TEST_F(VgaTest, StandardTextColoursThroughTheAttributePalette) {
  struct Case {
    int colour;
    uint32_t rgb;
  };
  const Case cases[] = {{0, 0x000000},  {1, 0x0000AA}, {6, 0xAA5500},  // colour 6 is brown
                        {7, 0xAAAAAA},  {8, 0x555555}, {9, 0x5555FF},
                        {14, 0xFFFF55}, {15, 0xFFFFFF}};
  for (const Case& c : cases)
    EXPECT_EQ(pc::AttributeColourRgb(c.colour), c.rgb) << "colour " << c.colour;
  EXPECT_EQ(pc::AttributePaletteEntry(6), 0x14);
  EXPECT_EQ(pc::AttributePaletteEntry(8), 0x38);
}

TEST_F(VgaTest, DacDataPortStepsRedGreenBlueThenTheNextColour) {
  pc::PortOut(0x3C8, 0x14);
  const uint8_t values[] = {1, 2, 3, 4, 5, 6};
  for (uint8_t v : values) pc::PortOut(0x3C9, v);
  const uint8_t* dac = pc::DacColours();
  EXPECT_EQ(dac[0x14 * 3 + 0], 1);
  EXPECT_EQ(dac[0x14 * 3 + 2], 3);
  EXPECT_EQ(dac[0x15 * 3 + 0], 4);
  EXPECT_EQ(dac[0x15 * 3 + 2], 6);

  // Reading from index 0 walks all 768 bytes in the same order.
  pc::PortOut(0x3C7, 0);
  uint8_t read[768];
  for (uint8_t& b : read) b = pc::PortIn(0x3C9);
  for (int i = 0; i < 768; ++i) ASSERT_EQ(read[i], dac[i]) << "byte " << i;

  // The write index wraps from colour 255 to colour 0; values keep their low six bits.
  pc::PortOut(0x3C8, 255);
  for (int i = 0; i < 4; ++i) pc::PortOut(0x3C9, 0xFF);
  EXPECT_EQ(dac[255 * 3], 63);
  EXPECT_EQ(dac[0], 63);
  EXPECT_EQ(dac[1], 0);
}

TEST_F(VgaTest, RetraceFollowsTheVirtualClockAt70Hz) {
  // Wait for a retrace to start, as the fader does, and time a few of them.
  auto wait_retrace_start = [] {
    while (pc::PortIn(0x3DA) & 8) {
    }
    while (!(pc::PortIn(0x3DA) & 8)) {
    }
    return pc::NowMicros();
  };
  uint64_t first = wait_retrace_start();
  uint64_t last = first;
  for (int i = 0; i < 70; ++i) last = wait_retrace_start();
  EXPECT_NEAR(static_cast<double>(last - first) / 70.0, 1e6 / pc::kFrameRate, 1.0);
  // During retrace the display is not drawing either.
  EXPECT_TRUE(pc::InVerticalRetrace(last));
  EXPECT_TRUE(pc::DisplayBlank(last));
}

TEST_F(VgaTest, DisplayEnableBitIsSetOutsideTheDrawnArea) {
  int blank = 0, total = 0;
  for (uint64_t t = 0; t < pc::kFrameMicros; t += 3) {
    ++total;
    blank += pc::DisplayBlank(t);
  }
  // 49 of 449 lines are blanking, and a fifth of each drawn line.
  double expected = (49.0 + 400.0 * 0.2) / 449.0;
  EXPECT_NEAR(static_cast<double>(blank) / total, expected, 0.01);
}

// The port tells the state at the moment it is read: a retrace that came and went while
// nothing read the port is over.
TEST_F(VgaTest, AReadAfterAGapTellsTheStateAtThatMoment) {
  host_.AdvanceTo(host_.NowMicros() + 5 * pc::kFrameMicros + pc::kFrameMicros / 2);
  pc::PortIn(0x3DA);
  host_.AdvanceTo(host_.NowMicros() + pc::kFrameMicros);  // a whole retrace, unread
  EXPECT_FALSE(pc::InVerticalRetrace(pc::NowMicros()));
  EXPECT_EQ(pc::PortIn(0x3DA) & 8, 0);
}

// A host that wakes later than it was asked to, as a real one does under load.
class LateHost : public headless::VirtualHost {
 public:
  explicit LateHost(uint64_t late) : late_(late) {}
  void Wait(uint64_t deadline_micros) override {
    VirtualHost::Wait(deadline_micros == pc::kNoDeadline ? deadline_micros
                                                         : deadline_micros + late_);
  }

 private:
  uint64_t late_;
};

// A poll that slept until an edge is answered as at that edge, however late its host woke: a
// loop waiting for each retrace sees every one, never one a frame later, and a wait for the
// display-blank bit with interrupts off sees it rise.
TEST(StatusPortTest, APollThatSleptUntilAnEdgeSeesItThoughItsHostWakesLate) {
  for (uint64_t late : {0, 40, 100, 3000}) {
    SCOPED_TRACE(testing::Message() << "the host wakes " << late << " us late");
    LateHost host(late);
    pc::ResetMachine(host, {});
    // Twenty retraces begin in these frames and a half, the last 3,268 us before their end.
    const uint64_t end = 20 * pc::kFrameMicros + pc::kFrameMicros / 2;
    int retraces = 0;
    bool in_retrace = false;
    for (;;) {
      const bool retrace = pc::PortIn(0x3DA) & 8;
      if (pc::NowMicros() >= end) break;
      retraces += retrace && !in_retrace;
      in_retrace = retrace;
    }
    EXPECT_EQ(retraces, 20);
    // From the middle of drawn lines, with interrupts off: the third read sleeps until the next
    // horizontal retrace, a few microseconds long, and sees it.
    for (int line : {10, 200, 398}) {
      host.AdvanceTo((pc::FrameNumber() + 1) * pc::kFrameMicros +
                     pc::kFrameMicros * line / pc::kLinesPerFrame + 10);
      pc::DisableInterrupts();
      int reads = 1;
      while (!(pc::PortIn(0x3DA) & 1) && reads < 100) ++reads;
      pc::EnableInterrupts();
      EXPECT_EQ(reads, 3) << "line " << line;
    }
  }
}

// A program that waits for the display-blank bit with interrupts off (to touch a cell between
// two lines) sees it within a scan line of virtual time, from any moment of a frame; one that
// waits for the vertical retrace with interrupts on sleeps through the frame in at most three
// waits of the host.
class CountingHost : public headless::VirtualHost {
 public:
  void Wait(uint64_t deadline_micros) override {
    ++waits;
    VirtualHost::Wait(deadline_micros);
  }
  int waits = 0;
};

TEST(StatusPortTest, AWaitForTheDisplayBlankBitEndsAtItsNextRise) {
  CountingHost host;
  pc::ResetMachine(host, {});
  const double line = static_cast<double>(pc::kFrameMicros) / pc::kLinesPerFrame;
  // Moments of a frame, in scan lines: drawing, inside a line's retrace, the last drawn line.
  for (double at : {0.0, 0.5, 0.9, 10.1, 200.85, 398.3}) {
    SCOPED_TRACE(testing::Message() << "from line " << at);
    uint64_t frame = (host.NowMicros() / pc::kFrameMicros + 2) * pc::kFrameMicros;
    uint64_t start = frame + static_cast<uint64_t>(at * line);
    host.AdvanceTo(start);
    pc::PokeW(pc::kColourTextSegment, 0, 0x0720);  // something done before the wait
    // The snow-free write's wait: the end of a retrace under way, then the next one's start.
    pc::DisableInterrupts();
    while (pc::PortIn(0x3DA) & 0x01) {
    }
    while (!(pc::PortIn(0x3DA) & 0x01)) {
    }
    pc::EnableInterrupts();
    uint64_t now = host.NowMicros();
    EXPECT_TRUE(pc::DisplayBlank(now));
    EXPECT_FALSE(pc::DisplayBlank(now - 1)) << "seen as it rose";
    EXPECT_LT(static_cast<double>(host.NowMicros() - start), 2 * line);
  }
  // The vertical retrace's wait, as the fader makes it: a frame in a handful of host waits.
  auto retrace_start = [] {
    while (pc::PortIn(0x3DA) & 0x08) {
    }
    while (!(pc::PortIn(0x3DA) & 0x08)) {
    }
  };
  retrace_start();
  int before = host.waits;
  uint64_t start = host.NowMicros();
  retrace_start();
  EXPECT_EQ(host.NowMicros() - start, pc::kFrameMicros);
  EXPECT_LE(host.waits - before, 3);
}

// How often a loop that reads the port sees its bits rise, over whole frames, with interrupts
// off and on, on a sleeping machine and on one that never sleeps. With interrupts off it sees
// every rise of the display-blank bit, 400 a frame: one at each drawn line's horizontal
// retrace, the last running into the vertical blanking. With interrupts on the host sleeps
// through the horizontal retraces (any interrupt outlasts one, so no loop with interrupts on
// can count on them): it wakes at the frame's start, when the bit is clear, and at the
// vertical retrace's edges, so the loop sees the bit rise once a frame at least, and bit 3's
// every rise either way.
struct BitCase {
  const char* Name;
  bool Interrupts, NeverSleeps;
};

class StatusBits : public testing::TestWithParam<BitCase> {};

TEST_P(StatusBits, RiseAsOftenAFrameAsTheLoopIsPromised) {
  headless::VirtualHost host;
  pc::ResetMachine(host, {.NeverSleeps = GetParam().NeverSleeps});
  pc::SetInterruptFlag(GetParam().Interrupts);
  constexpr int kFrames = 20;
  const uint64_t start = 2 * pc::kFrameMicros, end = start + kFrames * pc::kFrameMicros;
  host.AdvanceTo(start - 1);  // the last microsecond of a frame: bits 0 and 3 as then
  uint8_t last = pc::PortIn(0x3DA);
  int blank_rises = 0, retrace_rises = 0;
  for (;;) {
    const uint8_t value = pc::PortIn(0x3DA);
    if (pc::NowMicros() >= end) break;
    blank_rises += (value & 1) && !(last & 1);
    retrace_rises += (value & 8) && !(last & 8);
    last = value;
  }
  pc::EnableInterrupts();
  EXPECT_EQ(retrace_rises, kFrames);
  if (!GetParam().Interrupts) {
    EXPECT_EQ(blank_rises, 400 * kFrames);
  } else if (!GetParam().NeverSleeps) {
    EXPECT_EQ(blank_rises, kFrames);
  } else {
    EXPECT_GE(blank_rises, kFrames);
  }
}

// With interrupts on, a wait for the display to draw again (bit 0 clear) from inside the
// vertical blanking ends as the next frame begins, on either machine.
TEST(StatusPortTest, AWaitForTheDrawingToBeginEndsAtTheFramesStart) {
  for (bool never_sleeps : {false, true}) {
    SCOPED_TRACE(never_sleeps ? "never sleeping" : "sleeping");
    headless::VirtualHost host;
    pc::ResetMachine(host, {.NeverSleeps = never_sleeps});
    const uint64_t frame = 3 * pc::kFrameMicros;
    host.AdvanceTo(frame - pc::kFrameMicros * 40 / pc::kLinesPerFrame);  // line 409
    while ((pc::PortIn(0x3DA) & 1) && pc::NowMicros() < frame + 3 * pc::kFrameMicros) {
    }
    EXPECT_EQ(pc::NowMicros(), frame);
  }
}

INSTANTIATE_TEST_SUITE_P(Loops, StatusBits,
                         testing::Values(BitCase{"InterruptsOffSleeping", false, false},
                                         BitCase{"InterruptsOffNeverSleeping", false, true},
                                         BitCase{"InterruptsOnSleeping", true, false},
                                         BitCase{"InterruptsOnNeverSleeping", true, true}),
                         [](const auto& info) { return info.param.Name; });

struct Query {
  const char* name;
  uint16_t ax, bx, cx;
};

pc::Registers Ask(const Query& q) {
  pc::Registers r;
  r.ax = q.ax;
  r.bx = q.bx;
  r.cx = q.cx;
  pc::Int10(r);
  return r;
}

TEST_F(VgaTest, VideoQueriesAnswerAsAVgaWithColourDisplay) {
  pc::Registers mode = Ask({"mode", 0x0F00, 0, 0});
  EXPECT_EQ(mode.AL(), 3);
  EXPECT_EQ(mode.AH(), 80);
  EXPECT_EQ(mode.BH(), 0);
  EXPECT_EQ(Ask({"1Ch", 0x1C00, 0, 0x0007}).AL(), 0x1C);
  EXPECT_EQ(Ask({"12h/32h", 0x1200, 0x0032, 0}).AL(), 0x12);
  pc::Registers ega = Ask({"12h/10h", 0x1200, 0x0010, 0xFFFF});
  EXPECT_NE(ega.BL(), 0x10);
  EXPECT_NE(ega.cx, 0xFFFF);
  pc::Registers dcc = Ask({"1Ah", 0x1A00, 0, 0});
  EXPECT_EQ(dcc.AL(), 0x1A);
  EXPECT_EQ(dcc.BL(), 8);
}

TEST_F(VgaTest, WithoutVgaDisplayQueriesOnlySaveStateAnswers) {
  Reset({.VgaDisplayQueries = false});
  EXPECT_EQ(Ask({"1Ch", 0x1C00, 0, 0x0007}).AL(), 0x1C);
  pc::Registers ega = Ask({"12h/10h", 0x1200, 0x0010, 0xFFFF});
  EXPECT_EQ(ega.BL(), 0x10);
  EXPECT_EQ(ega.cx, 0xFFFF);
  EXPECT_NE(Ask({"1Ah", 0x1A00, 0, 0}).AL(), 0x1A);
}

TEST_F(VgaTest, ACgaAnswersNoneOfTheEgaAndVgaQueries) {
  Reset({.EgaOrVga = false});
  EXPECT_EQ(Ask({"1Ch", 0x1C00, 0, 0x0007}).AL(), 0x00);
  EXPECT_EQ(Ask({"12h/32h", 0x1200, 0x0032, 0}).AL(), 0x00);
  pc::Registers ega = Ask({"12h/10h", 0x1200, 0x0010, 0xFFFF});
  EXPECT_EQ(ega.BL(), 0x10);
  EXPECT_EQ(ega.cx, 0xFFFF);
  EXPECT_EQ(Ask({"1Ah", 0x1A00, 0, 0}).AL(), 0x00);
}

TEST_F(VgaTest, CursorFunctionsKeepTheBiosCursor) {
  pc::Registers r;
  r.ax = 0x0100;
  r.cx = 0x0E00;  // hidden
  pc::Int10(r);
  r = {};
  r.ax = 0x0200;
  r.dx = 0x0A05;  // row 10, column 5
  pc::Int10(r);
  r = {};
  r.ax = 0x0300;
  pc::Int10(r);
  EXPECT_EQ(r.DH(), 10);
  EXPECT_EQ(r.DL(), 5);
  EXPECT_EQ(r.CH(), 0x0E);
  EXPECT_EQ(r.CL(), 0x00);
}

}  // namespace
