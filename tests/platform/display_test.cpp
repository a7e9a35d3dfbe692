// The display snapshot every host draws from: what the video BIOS, the DAC and the attribute
// palette hold, taken at once.
#include <gtest/gtest.h>

#include "hosts/headless/headless.h"
#include "platform/display.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "platform/ports.h"
#include "platform/registers.h"
#include "platform/vga.h"

namespace {

class DisplayTest : public ::testing::Test {
 protected:
  void SetUp() override { pc::ResetMachine(host_, {}); }
  headless::VirtualHost host_;
};

void Int10(uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx) {
  pc::Registers r;
  r.ax = ax;
  r.bx = bx;
  r.cx = cx;
  r.dx = dx;
  pc::Int10(r);
}

TEST_F(DisplayTest, TheCursorIsTheVideoBiosCursorOfPageZero) {
  Int10(0x0200, 0x0000, 0, 0x0B2F);  // page 0: row 11, column 47
  Int10(0x0200, 0x0100, 0, 0x0304);  // page 1 does not count
  Int10(0x0100, 0, 0x2E0F, 0);       // start line 2Eh (hidden), end line 0Fh
  const pc::Display d = pc::CurrentDisplay();
  EXPECT_EQ(d.Cursor.Column, 47);
  EXPECT_EQ(d.Cursor.Row, 11);
  EXPECT_EQ(d.Cursor.StartLine, 0x2E);
  EXPECT_EQ(d.Cursor.EndLine, 0x0F);
  const pc::TextCursor c = pc::CurrentCursor();
  EXPECT_EQ(c.Column, 47);
  EXPECT_EQ(c.StartLine, 0x2E);
  Int10(0x0007, 0, 0, 0);  // mode 7: 14-line characters
  EXPECT_EQ(pc::CurrentDisplay().CharHeight, 14);
  EXPECT_EQ(pc::CurrentDisplay().Cursor.Column, 0) << "a mode set puts the cursor home";
}

TEST_F(DisplayTest, ColoursGoThroughTheAttributePaletteAndTheDac) {
  const pc::Display start = pc::CurrentDisplay();
  EXPECT_EQ(start.Text, pc::TextMemory());
  EXPECT_EQ(start.Dac, pc::DacColours());
  EXPECT_EQ(start.Font, pc::FontPlane());
  EXPECT_EQ(start.CharHeight, 16);
  EXPECT_EQ(start.Palette[6], 0x14) << "brown is DAC entry 14h";
  EXPECT_EQ(start.Colours[6], 0xAA5500u);
  EXPECT_EQ(start.Colours[15], 0xFFFFFFu);
  // DAC entry 14h (brown's) set to a full blue: colour 6 turns blue, the others stay.
  pc::PortOut(pc::kDacWriteIndexPort, 0x14);
  for (uint8_t v : {0, 0, 63}) pc::PortOut(pc::kDacDataPort, v);
  const pc::Display after = pc::CurrentDisplay();
  EXPECT_EQ(after.Colours[6], 0x0000FFu);
  EXPECT_EQ(after.Colours[4], start.Colours[4]);
}

}  // namespace
