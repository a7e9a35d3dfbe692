/*
 * Drives an X display from a test: it moves the pointer, presses a key chord and finds where a
 * titled window lies on the screen. Each public call opens its own connection by display name and
 * closes it before returning, so the calls share no state and need no order. False can mean that
 * the display did not open or that the request itself could not be met.
 */
#include "tests/platform/window/x_input.h"

// Last: Xlib defines names as macros.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace windowtest {
namespace {

// The first shown window of the title at or below parent (a window manager puts the program's
// window inside a frame of its own).
::Window FindNamed(Display* display, ::Window parent, const std::string& title) {
  char* name = nullptr;
  XWindowAttributes attributes{};
  // A window that is not viewable or has no name is not a match, but its children are still
  // searched.
  if (XGetWindowAttributes(display, parent, &attributes) && attributes.map_state == IsViewable &&
      XFetchName(display, parent, &name) && name) {
    const bool found = title == name;
    XFree(name);
    if (found) return parent;
  }
  ::Window root = 0, up = 0, *children = nullptr;
  unsigned count = 0;
  ::Window found = 0;
  if (XQueryTree(display, parent, &root, &up, &children, &count)) {
    // Depth first, stopping at the first match; XQueryTree lists children from the bottom of the
    // stack to the top, so of two equal titles among siblings the lower one wins.
    for (unsigned i = 0; i < count && !found; ++i) found = FindNamed(display, children[i], title);
    if (children) XFree(children);
  }
  return found;
}

}  // namespace

bool MovePointerTo(const std::string& display_name, int x, int y) {
  Display* display = XOpenDisplay(display_name.c_str());
  if (!display) return false;
  // With no source window the move is unconditional, and with the root as destination x and y are
  // screen coordinates.
  XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, x, y);
  XSync(display, False);
  XCloseDisplay(display);
  return true;
}

bool PressKeys(const std::string& display_name, const std::vector<std::string>& keys) {
  Display* display = XOpenDisplay(display_name.c_str());
  if (!display) return false;
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  bool ok = XTestQueryExtension(display, &event_base, &error_base, &major, &minor);
  std::vector<KeyCode> codes;
  for (const std::string& key : keys) {
    const KeySym symbol = XStringToKeysym(key.c_str());
    // Only the key is looked up, not the modifiers its symbol needs: "A" gives the same key as "a"
    // unless Shift is in the list too.
    const KeyCode code = symbol == NoSymbol ? 0 : XKeysymToKeycode(display, symbol);
    ok = ok && code != 0;
    codes.push_back(code);
  }
  // All names are resolved before the first press, so one unknown key sends nothing instead of
  // leaving part of a chord held down. An empty list sends nothing and still succeeds.
  if (ok) {
    for (KeyCode code : codes) XTestFakeKeyEvent(display, code, True, CurrentTime);
    // Released in reverse: Control_L, s goes down in that order, then s comes up before Control_L.
    for (auto code = codes.rbegin(); code != codes.rend(); ++code)
      XTestFakeKeyEvent(display, *code, False, CurrentTime);
    XSync(display, False);
  }
  XCloseDisplay(display);
  return ok;
}

bool FindWindow(const std::string& display_name, const std::string& title, ScreenRect& place) {
  Display* display = XOpenDisplay(display_name.c_str());
  if (!display) return false;
  const ::Window root = DefaultRootWindow(display);
  const ::Window window = FindNamed(display, root, title);
  XWindowAttributes attributes{};
  ::Window child = 0;
  int x = 0, y = 0;
  // The attributes give a position relative to the parent, which may be a window manager's frame,
  // so the window's own corner is translated to the root: a frame at 100,50 holding the window at
  // 4,20 gives 104,70. Without a match, place keeps its old value.
  const bool found = window && XGetWindowAttributes(display, window, &attributes) &&
                     XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child);
  if (found) place = {x, y, attributes.width, attributes.height};
  XCloseDisplay(display);
  return found;
}

}  // namespace windowtest
