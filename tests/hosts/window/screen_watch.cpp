#include "tests/hosts/window/screen_watch.h"

#include "tests/hosts/window/x_input.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace windowtest {
namespace {

// More than a blinking cursor (two scan lines of one cell, scaled) and the pointer's moves.
constexpr int kRestingPixels = 300;

bool Lit(const Image& image) {
  int lit = 0;
  for (uint32_t p : image.Pixels) lit += (p & 0xFFFFFFu) != 0;
  return lit > 20000;
}

void Pause(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace

int DifferentPixels(const Image& a, const Image& b) {
  if (a.W != b.W || a.H != b.H) return static_cast<int>(std::max(a.Pixels.size(), b.Pixels.size()));
  int different = 0;
  for (size_t i = 0; i < a.Pixels.size(); ++i) different += a.Pixels[i] != b.Pixels[i];
  return different;
}

bool WaitSettled(const std::string& display, Image& shown, int timeout_ms) {
  // Three grabs in a row, 200 ms apart, alike: a frame presented late on a loaded machine does
  // not pass for the end of a fade.
  Image before = GrabScreen(display);
  int still = 0;
  for (int waited = 0; waited < timeout_ms; waited += 200) {
    Pause(200);
    shown = GrabScreen(display);
    still = Lit(shown) && DifferentPixels(before, shown) <= kRestingPixels ? still + 1 : 0;
    if (still == 2) return true;
    before = shown;
  }
  return false;
}

bool PressUntilChanged(const std::string& display, const std::vector<std::string>& keys,
                       Image& shown) {
  Image before;
  if (!WaitSettled(display, before)) return false;
  for (int attempt = 0; attempt < 4; ++attempt) {
    if (!PressKeys(display, keys)) return false;
    for (int waited = 0; waited < 2000; waited += 50) {
      Pause(50);
      if (DifferentPixels(before, GrabScreen(display)) > kRestingPixels)
        return WaitSettled(display, shown);
    }
  }
  return false;
}

}  // namespace windowtest
