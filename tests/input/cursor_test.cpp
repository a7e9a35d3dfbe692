// The text cursor over the virtual PC's video BIOS.
#include "input/cursor.h"

#include <gtest/gtest.h>

#include "hosts/headless/headless.h"
#include "platform/console.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "screen/screen_writer.h"

namespace {

// Checks the text cursor by making a call and reading position and scan lines back through
// GetCursor. Every test begins on a reset machine, with the screen writer started before the
// cursor code. Start stands apart from the reset so that a test can alter the BIOS data and start
// again over it.
struct CursorState {
  uint8_t col, row, start, end;
};

CursorState ReadCursor() {
  CursorState c{};
  GetCursor(c.col, c.row, c.start, c.end);
  return c;
}

class CursorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::ResetMachine(host_, {});
    Start();
  }
  void Start() {
    // These globals outlive a fixture; cleared, they cannot pass on an earlier test's rows or
    // adapter.
    VideoState = {};
    ScreenRows = 0;
    InitScreenWriter();
    CursorStart();
  }
  headless::VirtualHost host_;
};

TEST_F(CursorTest, StartCountsTheScreenRows) {
  EXPECT_EQ(ScreenRows, 25);
}

TEST_F(CursorTest, PlaceCursorMovesWithinTheScreenAndIgnoresPositionsOutsideIt) {
  PlaceCursor(80, 25);
  CursorState c = ReadCursor();
  EXPECT_EQ(c.col, 80);
  EXPECT_EQ(c.row, 25);
  EXPECT_EQ(pc::WhereX(), 80);
  EXPECT_EQ(pc::WhereY(), 25);

  PlaceCursor(12, 7);
  // Positions count from 1, so 0 is outside too. All pairs but the last break one bound alone.
  const uint8_t outside[][2] = {{81, 7}, {0, 7}, {12, 0}, {12, 26}, {255, 255}};
  for (const auto& pos : outside) {
    PlaceCursor(pos[0], pos[1]);
    c = ReadCursor();
    EXPECT_EQ(c.col, 12) << int(pos[0]) << "," << int(pos[1]);
    EXPECT_EQ(c.row, 7) << int(pos[0]) << "," << int(pos[1]);
  }

  PlaceCursor(1, 1);
  c = ReadCursor();
  EXPECT_EQ(c.col, 1);
  EXPECT_EQ(c.row, 1);
}

TEST_F(CursorTest, ShapesOnColourAndMonochromeAdapters) {
  struct Case {
    void (*shape)();
    const char* name;
    uint8_t colour_start, colour_end, mono_start, mono_end;
  };
  const Case cases[] = {
      {CursorHalf, "half", 4, 7, 8, 13},
      {CursorUnderline, "underline", 6, 7, 12, 13},
      {CursorOff, "off", 14, 0, 14, 0},
  };
  for (const Case& c : cases) {
    c.shape();
    CursorState s = ReadCursor();
    EXPECT_EQ(s.start, c.colour_start) << c.name;
    EXPECT_EQ(s.end, c.colour_end) << c.name;
  }

  pc::PokeB(pc::kBiosDataSegment, 0x49, 7);  // the BIOS reports the monochrome mode
  // The poked mode takes effect only through a new start-up.
  Start();
  ASSERT_EQ(VideoState.AdapterSegment, 0xB000);
  for (const Case& c : cases) {
    c.shape();
    CursorState s = ReadCursor();
    EXPECT_EQ(s.start, c.mono_start) << c.name;
    EXPECT_EQ(s.end, c.mono_end) << c.name;
  }
}

// A field gives back the shape it found: what GetCursor reads, SetCursorShape restores, and the
// lines are read back cut to their low four bits.
TEST_F(CursorTest, GetCursorReadsBackWhatSetCursorShapeSet) {
  CursorOff();
  CursorState saved = ReadCursor();
  // A different shape in between, so that only a real restore gives 14 and 0.
  CursorHalf();
  SetCursorShape(saved.start, saved.end);
  CursorState back = ReadCursor();
  EXPECT_EQ(back.start, 14);
  EXPECT_EQ(back.end, 0);

  // 0x26 keeps 6 and 0x17 keeps 7.
  SetCursorShape(0x26, 0x17);
  back = ReadCursor();
  EXPECT_EQ(back.start, 6);
  EXPECT_EQ(back.end, 7);
}

}  // namespace
