// The mouse driver: reset, ranges, granularity, press counts and the event handler.
#include <gtest/gtest.h>

#include <vector>

#include "hosts/headless/headless.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "platform/mouse_driver.h"
#include "platform/ports.h"
#include "platform/registers.h"

namespace {

pc::Registers Call(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0,
                   pc::FarProc proc = nullptr) {
  pc::Registers r;
  r.ax = ax;
  r.bx = bx;
  r.cx = cx;
  r.dx = dx;
  r.proc = proc;
  pc::Int33(r);
  return r;
}

struct HandlerCall {
  uint16_t ax, cx, dx;
};
std::vector<HandlerCall>* g_calls;
void Handler(pc::Registers& r) {
  g_calls->push_back({r.ax, r.cx, r.dx});
}

class MouseDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::ResetMachine(host_, {.MousePresent = true});
    g_calls = &calls_;
  }
  headless::VirtualHost host_;
  std::vector<HandlerCall> calls_;
};

TEST(MouseDriverAbsent, ResetAnswersZero) {
  headless::VirtualHost host;
  pc::ResetMachine(host, {});
  EXPECT_EQ(Call(0).ax, 0);
}

TEST_F(MouseDriverTest, ResetInTextModeCentresOnTheDefaultRangesInCellUnits) {
  pc::Registers r = Call(0);
  EXPECT_EQ(r.ax, 0xFFFF);
  r = Call(3);
  EXPECT_EQ(r.cx, 320);
  EXPECT_EQ(r.dx, 96) << "100 read back rounded down to a multiple of 8";
  Call(4, 0, 319, 103);
  r = Call(3);
  EXPECT_EQ(r.cx, 312);
  EXPECT_EQ(r.dx, 96);
  EXPECT_EQ(pc::MouseDriverX(), 319) << "the position itself is kept exactly";
  Call(4, 0, 700, 300);
  r = Call(3);
  EXPECT_EQ(r.cx, 632);
  EXPECT_EQ(r.dx, 192) << "clamped to 0..639 x 0..199";
}

// The vertical range after a reset in a text mode follows the BIOS rows byte; a BIOS that keeps
// none (0) has 25 rows.
TEST_F(MouseDriverTest, ResetInTextModeTakesItsRowsFromTheBios) {
  const struct {
    uint8_t RowsByte;
    uint16_t LastRowY;
  } cases[] = {{24, 192}, {0, 192}, {42, 336}, {49, 392}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "rows byte " << int{c.RowsByte});
    pc::PokeB(0x40, 0x84, c.RowsByte);
    Call(0);
    Call(4, 0, 0, 1000);
    EXPECT_EQ(Call(3).dx, c.LastRowY);
    Call(4, 0, 0, 0);
    EXPECT_EQ(Call(3).dx, 0);
  }
}

TEST_F(MouseDriverTest, ResetInGraphicsMode6GivesSinglePixels) {
  pc::PokeB(0x40, 0x49, 6);
  Call(0);
  pc::PokeB(0x40, 0x49, 3);
  Call(4, 0, 317, 101);
  pc::Registers r = Call(3);
  EXPECT_EQ(r.cx, 317);
  EXPECT_EQ(r.dx, 101);
}

TEST_F(MouseDriverTest, RangesTakeTheSmallerAndLargerAndClampThePosition) {
  Call(0);
  Call(4, 0, 600, 150);
  Call(7, 0, 400, 100);  // given the wrong way round
  Call(8, 0, 0, 80);
  EXPECT_EQ(pc::MouseDriverX(), 400);
  EXPECT_EQ(pc::MouseDriverY(), 80);
  Call(4, 0, 10, 10);
  EXPECT_EQ(pc::MouseDriverX(), 100);
}

TEST_F(MouseDriverTest, WithoutAHandlerTheDriverMovesByTheHostsMovement) {
  Call(0);
  pc::ReportPointer(100, 100, 0);
  Call(4, 0, 319, 103);
  pc::ReportPointer(108, 116, 0);  // one cell right and one down on the host screen
  pc::Registers r = Call(3);
  EXPECT_EQ(r.cx >> 3, 40);
  EXPECT_EQ(r.dx >> 3, 13);
  pc::ReportPointer(100 - 32, 116, 0);  // five cells left of the last report
  r = Call(3);
  EXPECT_EQ(r.cx >> 3, 35);
}

TEST_F(MouseDriverTest, PressCountsAreReadAndCleared) {
  Call(0);
  pc::ReportPointer(10, 10, pc::kLeftButton);
  pc::ReportPointer(10, 10, 0);
  pc::ReportPointer(10, 10, pc::kLeftButton);
  pc::ReportPointer(10, 10, pc::kLeftButton | pc::kRightButton);
  pc::Registers r = Call(5, 0);
  EXPECT_EQ(r.bx, 2);
  EXPECT_EQ(r.ax, pc::kLeftButton | pc::kRightButton) << "button status";
  EXPECT_EQ(Call(5, 0).bx, 0);
  EXPECT_EQ(Call(5, 1).bx, 1);
  EXPECT_EQ(Call(3).bx, 3);
}

TEST_F(MouseDriverTest, HandlerGetsConditionBitsInsidePlatformCallsOnly) {
  pc::PokeB(0x40, 0x49, 6);  // reset in a graphics mode for single pixels
  Call(0);
  pc::PokeB(0x40, 0x49, 3);
  Call(7, 0, 639);
  Call(8, 0, 399);
  Call(12, 0, 0x7F, 0, Handler);
  pc::ReportPointer(100, 200, 0);
  pc::ReportPointer(100, 200, pc::kLeftButton);
  EXPECT_TRUE(calls_.empty()) << "the handler runs at the next platform call, not in the host";
  pc::PortIn(0x3C8);
  ASSERT_EQ(calls_.size(), 2u);
  EXPECT_EQ(calls_[0].ax, 1);
  EXPECT_EQ(calls_[0].cx, 100);
  EXPECT_EQ(calls_[0].dx, 200) << "with a handler the position is the host's, scaled";
  EXPECT_EQ(calls_[1].ax, 2);

  // While interrupts are off the call waits.
  pc::DisableInterrupts();
  pc::ReportPointer(100, 200, 0);
  pc::PortIn(0x3C8);
  EXPECT_EQ(calls_.size(), 2u);
  pc::EnableInterrupts();
  ASSERT_EQ(calls_.size(), 3u);
  EXPECT_EQ(calls_[2].ax, 4);

  // A move with a press in one report makes one call with both bits.
  pc::ReportPointer(300, 10, pc::kRightButton);
  pc::PortIn(0x3C8);
  ASSERT_EQ(calls_.size(), 4u);
  EXPECT_EQ(calls_[3].ax, 1 | 8);

  // A reset removes the handler.
  Call(0);
  pc::ReportPointer(0, 0, 0);
  pc::PortIn(0x3C8);
  EXPECT_EQ(calls_.size(), 4u);
  EXPECT_FALSE(pc::MouseHandlerInstalled());
}

TEST_F(MouseDriverTest, HandlerMaskSelectsTheEvents) {
  Call(0);
  Call(12, 0, 0x02, 0, Handler);  // left presses only
  pc::ReportPointer(50, 50, 0);
  pc::ReportPointer(50, 50, pc::kLeftButton);
  pc::ReportPointer(50, 50, 0);
  pc::PortIn(0x3C8);
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_EQ(calls_[0].ax, 2);
}

}  // namespace
