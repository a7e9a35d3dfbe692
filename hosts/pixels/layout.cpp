/*
 * Does the window's geometry in whole numbers: fits the 4:3 picture, maps the pointer onto it and
 * picks a starting size.
 */
#include "hosts/pixels/layout.h"

#include <algorithm>

#include "hosts/pixels/frame.h"

namespace pixels {

Rect PictureRect(int area_width, int area_height) {
  if (area_width <= 0 || area_height <= 0) return {0, 0, 0, 0};
  // Tries the full width first: 1000 x 600 would need 750 rows, so the height rules and gives 800
  // x 600 at x = 100.
  int w = area_width, h = area_width * 3 / 4;
  if (h > area_height) {
    h = area_height;
    w = area_height * 4 / 3;
  }
  return {(area_width - w) / 2, (area_height - h) / 2, w, h};
}

ScreenPoint PointerOnScreen(int x, int y, const Rect& picture) {
  if (picture.W <= 0 || picture.H <= 0) return {0, 0};
  long sx = static_cast<long>(x - picture.X) * 640 / picture.W;
  long sy = static_cast<long>(y - picture.Y) * 400 / picture.H;
  if (x < picture.X) sx = 0;
  if (y < picture.Y) sy = 0;
  return {static_cast<int>(std::clamp(sx, 0L, 639L)), static_cast<int>(std::clamp(sy, 0L, 399L))};
}

Size InitialWindowSize(int desktop_width, int desktop_height) {
  static_assert(kFrameWidth == 720);
  int times = 1;
  // For 2560 x 1440 the limits are 2304 and 1296: twice fits, three times is too tall, giving 1440
  // x 1080.
  while (720 * (times + 1) <= desktop_width * 9 / 10 &&
         540 * (times + 1) <= desktop_height * 9 / 10)
    ++times;
  return {720 * times, 540 * times};
}

}  // namespace pixels
