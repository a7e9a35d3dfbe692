// The X server as a user meets it: keys and the pointer given through the server itself (its
// XTEST extension), so that they reach the program as real events wherever the keyboard is,
// and where on the screen a window lies.
#pragma once

#include <string>
#include <vector>

namespace windowtest {

// Moves the pointer to (x, y) of the screen; false when the display cannot be opened.
bool MovePointerTo(const std::string& display, int x, int y);

// Presses the keys named (X key names: "Alt_L", "Return") in order, then releases them in the
// opposite order; false when the display, its XTEST extension or a key name is missing.
bool PressKeys(const std::string& display, const std::vector<std::string>& keys);

// Types the text as a user would, a key for every character (with Shift for capitals and the
// shifted signs); false as PressKeys, or for a character without a key.
bool TypeText(const std::string& display, const std::string& text);

// The inside of the shown window of that title, in screen coordinates; false when none is shown.
struct ScreenRect {
  int X = 0, Y = 0, W = 0, H = 0;
  bool operator==(const ScreenRect&) const = default;
};
bool FindWindow(const std::string& display, const std::string& title, ScreenRect& place);

// The pointer to (x, y) of the inside of that window; false when none is shown.
bool MovePointerInWindow(const std::string& display, const std::string& title, int x, int y);

// Gives the window of that title a new size, as a user dragging its edge; false when none is
// shown.
bool ResizeWindow(const std::string& display, const std::string& title, int width, int height);

// Destroys the window of that title from another client, as a tool that kills windows does;
// false when none is shown.
bool DestroyWindow(const std::string& display, const std::string& title);

}  // namespace windowtest
