/*
 * Stores the menus' shared input and sounds their two-tone beep.
 */
#include "app/menu_input.h"

#include "platform/console.h"
#include "platform/machine.h"

VEQ_STATE uint8_t LastKey;
VEQ_STATE MouseEvent LastMouseEvent;

// Returns only after both delays, 150 + 100 = 250 ms.
void MenuBeep() {
  pc::Sound(800);
  pc::Delay(150);
  pc::Sound(600);
  pc::Delay(100);
  pc::NoSound();
}
