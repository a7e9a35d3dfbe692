// Watching the X server's screen as a user would, for tests that drive the real veqapp-window
// without a channel: has the picture changed, and has it come to rest.
#pragma once

#include <string>
#include <vector>

#include "tests/hosts/window/window_program.h"

namespace windowtest {

// Pixels that differ between two grabs of the same size (all of them when the sizes differ).
int DifferentPixels(const Image& a, const Image& b);

// The screen has come to rest on a lit picture: three grabs 200 ms apart differ in no more
// pixels than a blinking text cursor covers. The last grab in shown.
bool WaitSettled(const std::string& display, Image& shown, int timeout_ms = 20000);

// Presses the keys until the screen changes (a page empties the keyboard buffer as it comes
// up, so a key pressed before may count for nothing), then waits for it to settle.
bool PressUntilChanged(const std::string& display, const std::vector<std::string>& keys,
                       Image& shown);

}  // namespace windowtest
