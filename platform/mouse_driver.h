// The virtual PC's Microsoft-compatible mouse driver (interrupt 33h). It keeps its own position
// in driver units, clamped to its ranges; hosts report their pointer as a position on the
// 640 x 400 pixel screen and its buttons.
#pragma once

#include <cstdint>

namespace pc {

constexpr uint8_t kLeftButton = 1, kRightButton = 2, kMiddleButton = 4;

// Hosts: the pointer at pixel (x, y) of the 640 x 400 screen (clamped), with these buttons down.
// While an event handler is installed the driver's position is this position scaled into the
// driver's ranges; while none is, the driver moves by the difference between reports.
void ReportPointer(int x, int y, uint8_t buttons);

// State for hosts and tests.
bool MouseHandlerInstalled();
int MouseDriverX();
int MouseDriverY();

}  // namespace pc
