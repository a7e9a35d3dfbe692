// Where the picture stands in the window: the VGA's 4:3 shape (each pixel 1.35 times as tall as
// wide) scaled to fit and centred, and the window's pointer positions on the mouse driver's
// 640 x 400 screen.
#pragma once

namespace pixels {

struct Rect {
  int X, Y, W, H;
  bool operator==(const Rect&) const = default;
};

// The largest 4:3 rectangle that fits an area of this size, centred in it.
Rect PictureRect(int area_width, int area_height);

struct ScreenPoint {
  int X, Y;  // 0..639, 0..399
  bool operator==(const ScreenPoint&) const = default;
};

// The pointer at (x, y) of the window, with the picture at `picture` (both in the same units),
// as a pixel of the 640 x 400 screen; positions outside the picture are taken to its edge.
ScreenPoint PointerOnScreen(int x, int y, const Rect& picture);

// The window's first size on a desktop area of this size: the picture at 4:3 and a whole
// multiple of the frame's 720 columns, where every column of dots is a column of pixels as
// sharp and as wide as the others: the largest multiple of 720 x 540 that fits in nine tenths
// of the area, never below 720 x 540.
struct Size {
  int W, H;
};
Size InitialWindowSize(int desktop_width, int desktop_height);

}  // namespace pixels
