// Interrupt 21h: the DOS functions the system calls.
#include "platform/machine_state.h"
#include "platform/registers.h"

namespace pc {

void Int21(Registers& r) {
  detail::WorkService();
  switch (r.AH()) {
    case 0x0C:  // flush the type-ahead buffer, then the input function in AL
      detail::FlushKeys();
      if (r.AL() == 0x06 && r.DL() == 0xFF) r.SetAL(0);  // direct input without wait: none
      break;
    case 0x2A: {  // date
      HostDate d = detail::M().TheHost ? detail::M().TheHost->Today() : HostDate{};
      r.cx = d.Year;
      r.SetDH(d.Month);
      r.SetDL(d.Day);
      r.SetAL(d.Weekday);
      break;
    }
    case 0x2B:
      // Set date, which plain DOS refuses with AL = FFh; with CX = 'DE', DX = 'SQ' it is also
      // DESQview's installation check, which DESQview answers with its version.
      if (r.ax == 0x2B01 && r.cx == 0x4445 && r.dx == 0x5351 && detail::M().Config.Multitasker) {
        r.ax = 0x0000;
        r.bx = 0x0200;
      } else {
        r.SetAL(0xFF);
      }
      break;
    default:
      break;
  }
}

}  // namespace pc
