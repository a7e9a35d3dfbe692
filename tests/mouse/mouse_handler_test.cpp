// The mouse handling on the virtual PC's driver: start-up, the event queue and the counted
// attribute pointer.
#include <gtest/gtest.h>

#include <vector>

#include "mouse_test_support.h"
#include "platform/mouse_driver.h"

namespace {

constexpr pc::MachineConfig kAttributePointerPc{.MousePresent = true, .VgaDisplayQueries = false};

// --- start-up ---

TEST_F(MouseFixture, StartOnAVgaChoosesTheGlyphPointerWithSinglePixelPositions) {
  Start();
  EXPECT_TRUE(MousePresent());
  EXPECT_EQ(MouseState.GraphicPointer, 1);
  EXPECT_EQ(MouseState.MultitaskerPresent, 0);
  EXPECT_EQ(MouseState.MouseScreenSegment, 0xB800);
  EXPECT_EQ(MouseState.TextColumns, 80);
  EXPECT_EQ(MouseState.TextRows, 25);
  EXPECT_EQ(MouseState.CharHeight, 16);
  EXPECT_EQ(MouseState.MaxX, 639);
  EXPECT_EQ(MouseState.MaxY, 399);
  EXPECT_EQ(pc::PeekB(0x40, 0x49), 3);  // the mode byte is back after the second reset
  EXPECT_TRUE(pc::MouseHandlerInstalled());
  EXPECT_EQ(pc::MouseDriverX(), 0);
  EXPECT_EQ(pc::MouseDriverY(), 0);
  EXPECT_EQ(MouseState.HideCount, 0);
  EXPECT_EQ(MouseState.BusyCount, 0);
  EXPECT_EQ(MouseState.PointerDrawn, 0);  // nothing is drawn before the first movement

  // The reset made in mode 6 leaves the driver in single pixels; y = 399 is row 24.
  Pointer(13, 399);
  EXPECT_EQ(MouseState.PointerX, 13);
  EXPECT_EQ(MouseState.PointerY, 399);
  EXPECT_EQ(MouseState.PointerCol, 1);
  EXPECT_EQ(MouseState.PointerRow, 24);
  EXPECT_EQ(MouseState.PointerDrawn, 1);
}

TEST_F(MouseFixture, StartWithoutVgaAnswersChoosesTheAttributePointerInCellUnits) {
  Start(kAttributePointerPc);
  EXPECT_TRUE(MousePresent());
  EXPECT_EQ(MouseState.GraphicPointer, 0);
  EXPECT_EQ(MouseState.MaxY, 399);
  // No second reset: the driver keeps the text-mode granularity of 8 units.
  Pointer(13, 21);
  EXPECT_EQ(MouseState.PointerX, 8);
  EXPECT_EQ(MouseState.PointerY, 16);
  EXPECT_EQ(MouseState.PointerCol, 1);
  EXPECT_EQ(MouseState.PointerRow, 1);
}

TEST_F(MouseFixture, UnderAMultitaskerTheAttributePointerServes) {
  Start({.MousePresent = true, .Multitasker = true});
  EXPECT_EQ(MouseState.MultitaskerPresent, 1);
  EXPECT_EQ(MouseState.GraphicPointer, 0);
}

TEST_F(MouseFixture, GeometryComesFromTheBiosDataArea) {
  struct Case {
    const char* What;
    uint8_t Mode, RowsByte, Columns, Height;
    uint16_t Rows, Cols, CharHeight, MaxX, MaxY, Segment;
    uint8_t Graphic;
  };
  const Case cases[] = {
      {"rows byte 0", 3, 0, 40, 14, 25, 80, 8, 639, 199, 0xB800, 1},
      {"43 rows of 8 lines", 3, 42, 80, 8, 43, 80, 8, 639, 343, 0xB800, 1},
      {"40 columns", 1, 24, 40, 16, 25, 40, 16, 319, 399, 0xB800, 1},
      {"monochrome", 7, 24, 80, 14, 25, 80, 14, 639, 349, 0xB000, 0},
      {"height 0 taken as 8", 3, 24, 80, 0, 25, 80, 8, 639, 199, 0xB800, 1},
      {"height 32: no room for the arrow", 3, 11, 80, 32, 12, 80, 32, 639, 383, 0xB800, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Reset();
    pc::PokeB(0x40, 0x49, c.Mode);
    pc::PokeB(0x40, 0x84, c.RowsByte);
    pc::PokeW(0x40, 0x4A, static_cast<uint16_t>(0x0100 | c.Columns));  // only the low byte counts
    pc::PokeB(0x40, 0x85, c.Height);
    MouseStart();
    EXPECT_EQ(MouseState.TextRows, c.Rows);
    EXPECT_EQ(MouseState.TextColumns, c.Cols);
    EXPECT_EQ(MouseState.CharHeight, c.CharHeight);
    EXPECT_EQ(MouseState.MaxX, c.MaxX);
    EXPECT_EQ(MouseState.MaxY, c.MaxY);
    EXPECT_EQ(MouseState.MouseScreenSegment, c.Segment);
    EXPECT_EQ(MouseState.GraphicPointer, c.Graphic);
    EXPECT_EQ(pc::PeekB(0x40, 0x49), c.Mode);
    // The driver's ranges are the ones given: the far corner of the host is (MaxX, MaxY).
    Pointer(639, 399);
    EXPECT_EQ(pc::MouseDriverX(), c.MaxX);
    EXPECT_EQ(pc::MouseDriverY(), c.MaxY);
  }
}

TEST_F(MouseFixture, WithoutADriverEveryOperationReturnsAtOnce) {
  Start({.MousePresent = false});
  EXPECT_FALSE(MousePresent());
  EXPECT_EQ(MouseState.TextColumns, 0);  // nothing else is set
  EXPECT_FALSE(pc::MouseHandlerInstalled());

  MouseEvent event{7, 8, 9, 10};
  GetMouseEvent(event);
  EXPECT_EQ(event.EventBits, 7);
  EXPECT_EQ(event.Column, 8);
  EXPECT_EQ(event.Row, 9);
  EXPECT_EQ(event.ShiftState, 10);
  HidePointer();
  HidePointer();
  ShowPointer();
  MouseShutdown();
  EXPECT_EQ(MouseState.HideCount, 0);
  EXPECT_EQ(MouseState.BusyCount, 0);
}

// --- the queue ---

void ExpectEvent(const MouseEvent& e, uint16_t bits, uint16_t col, uint16_t row) {
  EXPECT_EQ(e.EventBits, bits);
  EXPECT_EQ(e.Column, col);
  EXPECT_EQ(e.Row, row);
}

TEST_F(MouseFixture, PressAndReleaseQueueTwoRecordsAtThePointerCell) {
  Start();
  pc::PokeB(0x40, 0x17, 0x06);  // left Shift and Ctrl down
  Pointer(100, 50);
  MouseEvent e{};
  GetMouseEvent(e);  // movement alone is never queued
  ExpectEvent(e, 0, 12, 3);
  Pointer(100, 50, pc::kLeftButton);
  Pointer(100, 50, 0);
  GetMouseEvent(e);
  ExpectEvent(e, 2, 12, 3);
  EXPECT_EQ(e.ShiftState, 0x06);
  GetMouseEvent(e);
  ExpectEvent(e, 4, 12, 3);
  // A movement and a press in one report make one record without the movement bit; two
  // buttons in one report make one record with both bits.
  Pointer(200, 300, pc::kLeftButton);
  Pointer(200, 300, pc::kLeftButton | pc::kRightButton | pc::kMiddleButton);
  GetMouseEvent(e);
  ExpectEvent(e, 2, 25, 18);
  GetMouseEvent(e);
  ExpectEvent(e, 8 | 32, 25, 18);
  GetMouseEvent(e);
  ExpectEvent(e, 0, 25, 18);
}

TEST_F(MouseFixture, TheSixteenthEventIsDroppedWithATone) {
  Start();
  uint8_t buttons = 0;
  // Event k toggles the left button with the pointer in column k.
  auto event = [&](int k) {
    buttons ^= pc::kLeftButton;
    Pointer(k * 8, 0, buttons);
  };
  for (int k = 1; k <= 15; ++k) event(k);
  EXPECT_EQ(MouseState.QueueHead, 15);
  EXPECT_EQ(MouseState.QueueTail, 0);
  EXPECT_TRUE(host_.Tones().empty());

  uint64_t t = now_ + 1000;
  event(16);
  ASSERT_EQ(host_.Tones().size(), 2u);
  EXPECT_EQ(host_.Tones()[0].Hz, 1760);
  EXPECT_EQ(host_.Tones()[0].Micros, t);
  EXPECT_EQ(host_.Tones()[1].Hz, 0);
  EXPECT_EQ(host_.Tones()[1].Micros, t + 10000);
  EXPECT_EQ(MouseState.QueueHead, 15);

  MouseEvent e{};
  GetMouseEvent(e);
  ExpectEvent(e, 2, 1, 0);
  event(17);  // stored again in slot 15; the head wraps to 0
  EXPECT_EQ(MouseState.QueueHead, 0);
  EXPECT_EQ(host_.Tones().size(), 2u);

  std::vector<int> columns;
  for (int n = 0; n < 15; ++n) {
    GetMouseEvent(e);
    columns.push_back(e.Column);
    EXPECT_EQ(e.EventBits, e.Column % 2 ? 2 : 4);
  }
  EXPECT_EQ(columns, (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 17}));
  EXPECT_EQ(MouseState.QueueTail, 0);
  GetMouseEvent(e);
  ExpectEvent(e, 0, 17, 0);
}

// --- the attribute pointer and its counted hide ---

class AttributePointerTest : public MouseFixture {
 protected:
  void SetUp() override {
    Start(kAttributePointerPc);
    for (int col = 0; col < 80; ++col) SetCell(col, 5, 'a', 0x07);
    SetCell(11, 5, 'b', 0x1E);
  }
  // The host pixel of a cell's top-left corner.
  void PointAt(int col, int row, uint8_t buttons = 0) { Pointer(col * 8, row * 16, buttons); }
};

TEST_F(AttributePointerTest, PointerInvertsTheCellAndMovingAwayPutsItBack) {
  const struct {
    uint8_t Attr, Shown;
  } cases[] = {{0x07, 0x70}, {0x1E, 0x61}, {0x8F, 0x78}, {0xF0, 0x0F}, {0x4C, 0x44}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Attr);
    SetCell(40, 10, 'x', c.Attr);
    PointAt(40, 10);
    EXPECT_EQ(Attr(40, 10), c.Shown);
    EXPECT_EQ(Char(40, 10), 'x');
    PointAt(41, 12);
    EXPECT_EQ(Attr(40, 10), c.Attr);
  }
  PointAt(10, 5);
  EXPECT_EQ(Attr(10, 5), 0x70);
  PointAt(11, 5);
  EXPECT_EQ(Attr(10, 5), 0x07);
  EXPECT_EQ(Attr(11, 5), 0x61);
  // A movement within the cell redraws there and keeps the cell's own attribute saved.
  Pointer(11 * 8 + 7, 5 * 16 + 15);
  EXPECT_EQ(Attr(11, 5), 0x61);
  PointAt(12, 5);
  EXPECT_EQ(Attr(11, 5), 0x1E);
  EXPECT_EQ(Attr(12, 5), 0x70);
}

TEST_F(AttributePointerTest, HideTwiceShowOnceLeavesThePointerOff) {
  PointAt(10, 5);
  HidePointer();
  HidePointer();
  EXPECT_EQ(Attr(10, 5), 0x07);
  ShowPointer();
  EXPECT_EQ(MouseState.HideCount, 1);
  EXPECT_EQ(Attr(10, 5), 0x07);
  // While hidden the position follows the mouse and nothing is drawn.
  PointAt(11, 5);
  EXPECT_EQ(MouseState.PointerCol, 11);
  EXPECT_EQ(Attr(11, 5), 0x1E);
  ShowPointer();
  EXPECT_EQ(Attr(11, 5), 0x61);
  EXPECT_EQ(Attr(10, 5), 0x07);
  // A show without a matching hide does nothing.
  ShowPointer();
  EXPECT_EQ(MouseState.HideCount, 0);
  HidePointer();
  EXPECT_EQ(Attr(11, 5), 0x1E);
}

TEST_F(AttributePointerTest, BusyCountKeepsTheHandlerOffThePointer) {
  PointAt(10, 5);
  ++MouseState.BusyCount;  // the main line works on the pointer
  PointAt(11, 5, pc::kLeftButton);
  EXPECT_EQ(MouseState.PointerCol, 10);
  EXPECT_EQ(Attr(10, 5), 0x70);
  EXPECT_EQ(Attr(11, 5), 0x1E);
  MouseEvent e{};
  GetMouseEvent(e);
  ExpectEvent(e, 2, 10, 5);  // queued all the same, with the last cell recorded
  --MouseState.BusyCount;
  PointAt(12, 5, pc::kLeftButton);
  EXPECT_EQ(Attr(10, 5), 0x07);
  EXPECT_EQ(Attr(12, 5), 0x70);
}

TEST_F(AttributePointerTest, ShutdownErasesThePointerAndEndsTheEvents) {
  PointAt(10, 5, pc::kLeftButton);
  MouseShutdown();
  EXPECT_EQ(Attr(10, 5), 0x07);
  EXPECT_EQ(MouseState.HideCount, 1);
  EXPECT_FALSE(pc::MouseHandlerInstalled());
  PointAt(30, 20, 0);
  EXPECT_EQ(MouseState.PointerCol, 10);
  MouseEvent e{};
  GetMouseEvent(e);
  ExpectEvent(e, 2, 10, 5);  // what was queued before stays
  GetMouseEvent(e);
  ExpectEvent(e, 0, 10, 5);
  MouseShutdown();
  EXPECT_EQ(MouseState.HideCount, 2);
  EXPECT_TRUE(MousePresent());
}

TEST_F(AttributePointerTest, ARedrawUnderTheShownPointerKeepsItOnTheNewImage) {
  PointAt(10, 5);
  ASSERT_EQ(Attr(10, 5), 0x70);
  BeginRedrawUnderPointer();
  SetCell(10, 5, 'n', 0x1E);  // the new image's cell
  EndRedrawUnderPointer();
  EXPECT_EQ(Attr(10, 5), 0x61);
  EXPECT_EQ(MouseState.HideCount, 0);
  EXPECT_EQ(MouseState.BusyCount, 0);
  // Erasing puts back the new image's attribute, not the old one.
  PointAt(30, 5);
  EXPECT_EQ(Attr(10, 5), 0x1E);
  EXPECT_EQ(Attr(30, 5), 0x70);

  // A movement during the writes moves the pointer; it is drawn where it then stands.
  BeginRedrawUnderPointer();
  SetCell(30, 5, 'n', 0x1E);
  PointAt(31, 5);
  EXPECT_EQ(Attr(31, 5), 0x07);
  EndRedrawUnderPointer();
  EXPECT_EQ(Attr(30, 5), 0x1E);
  EXPECT_EQ(Attr(31, 5), 0x70);

  // Under a hidden pointer the bracket draws nothing.
  HidePointer();
  BeginRedrawUnderPointer();
  SetCell(31, 5, 'n', 0x1E);
  EndRedrawUnderPointer();
  EXPECT_EQ(Attr(31, 5), 0x1E);
  ShowPointer();
  EXPECT_EQ(Attr(31, 5), 0x61);
}

}  // namespace
