// Interrupt 10h: the video BIOS functions the system asks, answering as a VGA does.
#include "platform/bios_data_area.h"
#include "platform/machine_state.h"
#include "platform/memory.h"
#include "platform/registers.h"

namespace pc {
namespace {

void SetMode(uint8_t mode) {
  bda::SetByte(bda::kVideoMode, mode);
  bda::SetByte(bda::kColumns, kTextColumns);
  bda::SetByte(bda::kRowsMinusOne, kTextRows - 1);
  bda::SetByte(bda::kCharHeight, mode == 7 ? 14 : 16);
  uint16_t seg = mode == 7 ? kMonoTextSegment : kColourTextSegment;
  for (uint16_t off = 0; off < kTextBytes; off += 2) PokeW(seg, off, 0x0720);
  for (int page = 0; page < bda::kCursorPages; ++page) {
    bda::SetByte(bda::CursorColumnOf(page), 0);
    bda::SetByte(bda::CursorRowOf(page), 0);
  }
  bda::SetByte(bda::kCursorEndLine, mode == 7 ? 13 : 7);
  bda::SetByte(bda::kCursorStartLine, mode == 7 ? 12 : 6);
}

}  // namespace

void Int10(Registers& r) {
  detail::WorkService();
  const MachineConfig& config = detail::M().Config;
  bool vga_queries = config.VgaDisplayQueries && config.EgaOrVga;
  uint8_t function = r.AH();
  if (!config.EgaOrVga && (function == 0x12 || function == 0x1A || function == 0x1C)) return;
  switch (function) {
    case 0x00:  // set video mode (text modes only on this machine)
      SetMode(r.AL() & 0x7F);
      break;
    case 0x01:  // cursor shape: CH start line, CL end line
      bda::SetByte(bda::kCursorStartLine, r.CH());
      bda::SetByte(bda::kCursorEndLine, r.CL());
      break;
    case 0x02:  // cursor position of page BH: DH row, DL column
      bda::SetByte(bda::CursorColumnOf(r.BH()), r.DL());
      bda::SetByte(bda::CursorRowOf(r.BH()), r.DH());
      break;
    case 0x03:  // cursor of page BH: position and shape
      r.SetDL(bda::Byte(bda::CursorColumnOf(r.BH())));
      r.SetDH(bda::Byte(bda::CursorRowOf(r.BH())));
      r.SetCH(bda::Byte(bda::kCursorStartLine));
      r.SetCL(bda::Byte(bda::kCursorEndLine));
      break;
    case 0x0F:  // current mode, columns, active page
      r.SetAL(bda::Byte(bda::kVideoMode));
      r.SetAH(bda::Byte(bda::kColumns));
      r.SetBH(bda::Byte(bda::kActivePage));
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
