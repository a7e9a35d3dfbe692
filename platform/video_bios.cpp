// Interrupt 10h: the video BIOS functions the system asks, answering as a VGA does.
#include "platform/machine_state.h"
#include "platform/memory.h"
#include "platform/registers.h"

namespace pc {
namespace {

uint8_t Bda(uint16_t off) {
  return PeekB(kBiosDataSegment, off);
}
void SetBda(uint16_t off, uint8_t value) {
  PokeB(kBiosDataSegment, off, value);
}

void SetMode(uint8_t mode) {
  SetBda(0x49, mode);
  SetBda(0x4A, 80);
  SetBda(0x84, 24);
  SetBda(0x85, mode == 7 ? 14 : 16);
  uint16_t seg = mode == 7 ? kMonoTextSegment : kColourTextSegment;
  for (uint16_t off = 0; off < 4000; off += 2) PokeW(seg, off, 0x0720);
  for (uint16_t page = 0; page < 8; ++page) PokeW(kBiosDataSegment, 0x50 + page * 2, 0);
  SetBda(0x60, mode == 7 ? 13 : 7);
  SetBda(0x61, mode == 7 ? 12 : 6);
}

}  // namespace

void Int10(Registers& r) {
  detail::Service();
  detail::NoteActivity();
  const MachineConfig& config = detail::M().Config;
  bool vga_queries = config.VgaDisplayQueries && config.EgaOrVga;
  uint8_t function = r.AH();
  if (!config.EgaOrVga && (function == 0x12 || function == 0x1A || function == 0x1C)) return;
  switch (function) {
    case 0x00:  // set video mode (text modes only on this machine)
      SetMode(r.AL() & 0x7F);
      break;
    case 0x01:  // cursor shape: CH start line, CL end line
      SetBda(0x61, r.CH());
      SetBda(0x60, r.CL());
      break;
    case 0x02:  // cursor position of page BH: DH row, DL column
      SetBda(static_cast<uint16_t>(0x50 + (r.BH() & 7) * 2), r.DL());
      SetBda(static_cast<uint16_t>(0x51 + (r.BH() & 7) * 2), r.DH());
      break;
    case 0x03:  // cursor of page BH: position and shape
      r.SetDL(Bda(static_cast<uint16_t>(0x50 + (r.BH() & 7) * 2)));
      r.SetDH(Bda(static_cast<uint16_t>(0x51 + (r.BH() & 7) * 2)));
      r.SetCH(Bda(0x61));
      r.SetCL(Bda(0x60));
      break;
    case 0x0F:  // current mode, columns, active page
      r.SetAL(Bda(0x49));
      r.SetAH(Bda(0x4A));
      r.SetBH(Bda(0x62));
      break;
    case 0x12:
      if (r.BL() == 0x10) {
        // EGA information: colour display, 256 KiB, feature bits 0, switches 9.
        if (vga_queries) {
          r.bx = 0x0003;
          r.cx = 0x0009;
        }
      } else if (r.BL() == 0x32) {
        r.SetAL(0x12);  // CPU access to video memory: supported
      }
      break;
    case 0x1A:
      // Display combination: a VGA with a colour display (code 8) is active.
      if (r.AL() == 0x00 && vga_queries) {
        r.SetAL(0x1A);
        r.bx = 0x0008;
      }
      break;
    case 0x1C:
      // Save/restore video state: size of the buffer for the states in CX.
      if (r.AL() == 0x00) {
        r.SetAL(0x1C);
        r.bx = 0x0002;
      }
      break;
    default:
      break;
  }
}

}  // namespace pc
