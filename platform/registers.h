// The register record that the software interrupts of the virtual PC take and give back.
#pragma once

#include <cstdint>

namespace pc {

struct Registers;
// A far procedure the mouse driver calls (function 0Ch): stands for ES:DX.
using FarProc = void (*)(Registers& regs);

struct Registers {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, es = 0;
  FarProc proc = nullptr;  // ES:DX when a far address is passed

  uint8_t AL() const { return static_cast<uint8_t>(ax & 0xFF); }
  uint8_t AH() const { return static_cast<uint8_t>(ax >> 8); }
  uint8_t BL() const { return static_cast<uint8_t>(bx & 0xFF); }
  uint8_t BH() const { return static_cast<uint8_t>(bx >> 8); }
  uint8_t CL() const { return static_cast<uint8_t>(cx & 0xFF); }
  uint8_t CH() const { return static_cast<uint8_t>(cx >> 8); }
  uint8_t DL() const { return static_cast<uint8_t>(dx & 0xFF); }
  uint8_t DH() const { return static_cast<uint8_t>(dx >> 8); }
  void SetAL(uint8_t v) { ax = static_cast<uint16_t>((ax & 0xFF00) | v); }
  void SetAH(uint8_t v) { ax = static_cast<uint16_t>((ax & 0x00FF) | (v << 8)); }
  void SetBL(uint8_t v) { bx = static_cast<uint16_t>((bx & 0xFF00) | v); }
  void SetBH(uint8_t v) { bx = static_cast<uint16_t>((bx & 0x00FF) | (v << 8)); }
  void SetCL(uint8_t v) { cx = static_cast<uint16_t>((cx & 0xFF00) | v); }
  void SetCH(uint8_t v) { cx = static_cast<uint16_t>((cx & 0x00FF) | (v << 8)); }
  void SetDL(uint8_t v) { dx = static_cast<uint16_t>((dx & 0xFF00) | v); }
  void SetDH(uint8_t v) { dx = static_cast<uint16_t>((dx & 0x00FF) | (v << 8)); }
};

// Software interrupts.
void Int10(Registers& regs);  // video BIOS
void Int21(Registers& regs);  // DOS
void Int33(Registers& regs);  // mouse driver

}  // namespace pc
