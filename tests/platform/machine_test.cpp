// Start state of the virtual PC, its memory and the A000h window onto the font plane.
#include <gtest/gtest.h>

#include "hosts/headless/headless.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "platform/ports.h"
#include "platform/registers.h"
#include "platform/vga.h"

namespace {

// Checks the machine's start state through its BIOS data and interrupt vector, then how segment
// addresses and VGA port writes decide which memory an access reaches. The font tests change the
// VGA registers through OpenPlane2 and ClosePlane2, poke through segment A000h, and compare the
// result with FontPlane, which shows the plane whatever the registers say.
class MachineTest : public ::testing::Test {
 protected:
  void SetUp() override { pc::ResetMachine(host_, {}); }
  headless::VirtualHost host_;
};

TEST_F(MachineTest, BiosDataAreaDescribesColourTextMode3) {
  EXPECT_EQ(pc::PeekB(0x40, 0x49), 3);
  EXPECT_EQ(pc::PeekW(0x40, 0x4A), 80);
  // This byte holds the number of rows less one, so 24 means 25 rows.
  EXPECT_EQ(pc::PeekB(0x40, 0x84), 24);
  EXPECT_EQ(pc::PeekB(0x40, 0x85), 16);
  // Interrupt vectors take four bytes each, so the mouse interrupt 33h has its vector at 33h * 4 =
  // CCh.
  EXPECT_EQ(pc::PeekW(0, 0xCC), 0) << "no mouse driver configured";
}

TEST(MachineMouseVector, NonZeroExactlyWhenAMouseIsPresent) {
  headless::VirtualHost host;
  pc::ResetMachine(host, {.MousePresent = true});
  EXPECT_NE(pc::PeekW(0, 0xCC), 0);
  pc::ResetMachine(host, {.MousePresent = false});
  EXPECT_EQ(pc::PeekW(0, 0xCC), 0);
}

TEST_F(MachineTest, SegmentOffsetAddressingWrapsAtOneMebibyte) {
  // FFFF0h + 10h = 100000h, which loses its top bit in a 20-bit address.
  pc::PokeB(0xFFFF, 0x0010, 0x5A);  // FFFF:0010 is linear 0 on an 8086
  EXPECT_EQ(pc::PeekB(0, 0), 0x5A);
  pc::PokeW(0xB800, 0x0002, 0x1E41);
  // B000:8002 and B800:0002 are both linear B8002h. The low byte of the word is stored first, so
  // 41h is here and 1Eh follows it.
  EXPECT_EQ(pc::PeekB(0xB000, 0x8002), 0x41);
  EXPECT_EQ(pc::PeekB(0xB800, 0x0003), 0x1E);
}

// Opens plane 2 for reading and writing as the glyph pointer does, or closes it again.
void OpenPlane2() {
  // The low byte of each word is the register index and the high byte its value: 0402h puts 04h,
  // the bit of plane 2 alone, into the map mask.
  pc::PortOutW(0x3C4, 0x0402);
  pc::PortOutW(0x3C4, 0x0704);
  pc::PortOutW(0x3CE, 0x0204);
  pc::PortOutW(0x3CE, 0x0005);
  pc::PortOutW(0x3CE, 0x0406);
}

void ClosePlane2() {
  pc::PortOutW(0x3C4, 0x0302);
  pc::PortOutW(0x3C4, 0x0304);
  pc::PortOutW(0x3CE, 0x0004);
  pc::PortOutW(0x3CE, 0x1005);
  pc::PortOutW(0x3CE, 0x0E06);
}

TEST_F(MachineTest, Plane2HoldsACodePage437FontReachableOnlyWhenOpened) {
  // Glyph of 'A' (code 65): some scan line has pixels; the full block 219 is solid.
  const uint8_t* font = pc::FontPlane();
  int lit = 0;
  // Each glyph has 32 bytes in the plane, of which a 16-line font uses the first 16.
  for (int s = 0; s < 16; ++s) lit += font[65 * 32 + s] != 0;
  EXPECT_GT(lit, 4);
  for (int s = 0; s < 16; ++s) EXPECT_EQ(font[219 * 32 + s], 0xFF) << "line " << s;

  EXPECT_EQ(pc::PeekB(0xA000, 219 * 32), 0xFF);
  pc::PokeB(0xA000, 208 * 32, 0x81);
  EXPECT_NE(font[208 * 32], 0x81) << "closed plane 2 must not take writes";

  OpenPlane2();
  EXPECT_TRUE(pc::Plane2MappedForRead());
  EXPECT_TRUE(pc::Plane2MappedForWrite());
  EXPECT_EQ(pc::PeekB(0xA000, 65 * 32 + 5), font[65 * 32 + 5]);
  pc::PokeB(0xA000, 208 * 32 + 3, 0x81);
  EXPECT_EQ(font[208 * 32 + 3], 0x81);
  ClosePlane2();
  EXPECT_FALSE(pc::Plane2MappedForRead());
  EXPECT_FALSE(pc::Plane2MappedForWrite());
  // Writes a value other than the 81h stored while the plane was open, so a write that got through
  // would show.
  pc::PokeB(0xA000, 208 * 32 + 3, 0x00);
  EXPECT_EQ(font[208 * 32 + 3], 0x81);
}

TEST_F(MachineTest, EachRegisterOfTheOpeningSequenceIsNeeded) {
  struct Case {
    const char* name;
    uint16_t port, word;
  };
  // Undoing any one register of the opening leaves plane 2 unreadable.
  const Case cases[] = {{"memory mode back to odd/even", 0x3C4, 0x0304},
                        {"read map 0", 0x3CE, 0x0004},
                        {"graphics mode odd/even", 0x3CE, 0x1005},
                        {"window at B800h", 0x3CE, 0x0E06}};
  for (const Case& c : cases) {
    // Opens the plane afresh in each round, which also undoes the register changed by the case
    // before.
    OpenPlane2();
    pc::PortOutW(c.port, c.word);
    EXPECT_FALSE(pc::Plane2MappedForRead()) << c.name;
  }
  OpenPlane2();
  // Map mask 3 enables planes 0 and 1 only. It governs writes, so reading plane 2 stays possible.
  pc::PortOutW(0x3C4, 0x0302);
  EXPECT_FALSE(pc::Plane2MappedForWrite()) << "map mask 3";
  EXPECT_TRUE(pc::Plane2MappedForRead());
}

TEST_F(MachineTest, SixteenBitWriteToAnIndexPortSetsIndexThenRegister) {
  pc::PortOutW(0x3CE, 0x0406);
  EXPECT_EQ(pc::GraphicsRegister(6), 0x04);
  // The index stays selected after the word write, so reading the index port gives back the low
  // byte.
  EXPECT_EQ(pc::PortIn(0x3CE), 0x06);
  pc::PortOutW(0x3C4, 0x0402);
  EXPECT_EQ(pc::SequencerRegister(2), 0x04);
}

}  // namespace
