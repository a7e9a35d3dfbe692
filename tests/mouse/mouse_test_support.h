// A machine with a mouse under a virtual clock, for the mouse handling tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "hosts/headless/headless.h"
#include "mouse/glyph_pointer.h"
#include "mouse/mouse_handler.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "platform/registers.h"

class MouseFixture : public ::testing::Test {
 protected:
  // A fresh machine and zeroed mouse state; the BIOS data area can be changed before Start.
  void Reset(const pc::MachineConfig& config = {.MousePresent = true}) {
    pc::ResetMachine(host_, config);
    MouseState = {};
    GlyphPointer = {};
  }
  void Start(const pc::MachineConfig& config = {.MousePresent = true}) {
    Reset(config);
    MouseStart();
  }

  // The host reports its pointer at (x, y) of its 640 x 400 screen with these buttons, and the
  // program then makes a platform call: the moment the driver calls the handler.
  void Pointer(int x, int y, uint8_t buttons = 0) {
    now_ += 1000;
    host_.SchedulePointer(now_, x, y, buttons);
    host_.AdvanceTo(now_);
    InterruptTime();
  }
  static void InterruptTime() {
    pc::Registers regs;
    regs.SetAH(0x0F);
    pc::Int10(regs);
  }

  static uint8_t Char(int col0, int row0) { return pc::TextMemory()[(row0 * 80 + col0) * 2]; }
  static uint8_t Attr(int col0, int row0) { return pc::TextMemory()[(row0 * 80 + col0) * 2 + 1]; }
  static void SetCell(int col0, int row0, uint8_t ch, uint8_t attr) {
    pc::PokeW(pc::kColourTextSegment, static_cast<uint16_t>((row0 * 80 + col0) * 2),
              static_cast<uint16_t>(attr << 8 | ch));
  }

  headless::VirtualHost host_;
  uint64_t now_ = 0;
};
