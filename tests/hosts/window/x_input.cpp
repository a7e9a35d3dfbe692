/*
 * Drives windows on an X display from outside the program that owns them: finds one by exact
 * title, then moves the pointer, sends keys, resizes or destroys it. No connection is kept between
 * calls; whichever function talks to the server opens one by display name and closes it before
 * returning, and a failed open gives false. Title lookups go through FindNamed, which walks the
 * window tree under a temporary error handler held in a global, so lookups must not overlap. Text
 * goes from TypeText through KeysFor, which turns a character into key names, to PressKeys, which
 * turns names into keycodes and fake events.
 */
#include "tests/hosts/window/x_input.h"

#include <cstring>

// Last: Xlib defines names as macros.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace windowtest {
namespace {

// A window can go away while the tree is walked (a window manager's frames come and go, SDL
// makes windows of its own): a request about it then fails with BadWindow, which Xlib's default
// handler would answer by ending the test's process. Other errors still go to that handler.
XErrorHandler previous_handler = nullptr;
int IgnoreVanishedWindows(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow) return 0;
  return previous_handler ? previous_handler(display, error) : 0;
}

::Window FindNamedBelow(Display* display, ::Window parent, const std::string& title);

// The first shown window of the title at or below parent (a window manager puts the program's
// window inside a frame of its own).
::Window FindNamed(Display* display, ::Window parent, const std::string& title) {
  // The walk recurses through FindNamedBelow, not through here: a nested call would save
  // IgnoreVanishedWindows as its own previous handler, and any other error would then recurse
  // without end.
  previous_handler = XSetErrorHandler(IgnoreVanishedWindows);
  const ::Window found = FindNamedBelow(display, parent, title);
  // X errors can arrive later than the request that caused them, so the round trip collects those
  // of the walk before the old handler returns.
  XSync(display, False);
  XSetErrorHandler(previous_handler);
  return found;
}

::Window FindNamedBelow(Display* display, ::Window parent, const std::string& title) {
  // Depth first, the parent before its children. A window that is not viewable or has no name
  // can't match, but its children are still searched.
  char* name = nullptr;
  XWindowAttributes attributes{};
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
    for (unsigned i = 0; i < count && !found; ++i)
      found = FindNamedBelow(display, children[i], title);
    if (children) XFree(children);
  }
  return found;
}

// The keys that type the character on a US keyboard, as X names them.
bool KeysFor(char c, std::vector<std::string>& keys) {
  // Each string runs parallel to the name array after it, so edit them in pairs: '{' is at index
  // 13 here, and kShiftedNames[13] is "bracketleft".
  static const char kShifted[] = "~!@#$%^&*()_+{}|:\"<>?";
  static const char* const kShiftedNames[] = {
      "grave",     "1",         "2",          "3",           "4",
      "5",         "6",         "7",          "8",           "9",
      "0",         "minus",     "equal",      "bracketleft", "bracketright",
      "backslash", "semicolon", "apostrophe", "comma",       "period",
      "slash"};
  static const char kPlain[] = "`-=[]\\;',./ ";
  static const char* const kPlainNames[] = {"grave",        "minus",     "equal",     "bracketleft",
                                            "bracketright", "backslash", "semicolon", "apostrophe",
                                            "comma",        "period",    "slash",     "space"};
  keys.clear();
  if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
    keys = {std::string(1, c)};
  } else if (c >= 'A' && c <= 'Z') {
    // Shift comes first because PressKeys presses in list order: 'Q' gives "Shift_L", "q".
    keys = {"Shift_L", std::string(1, static_cast<char>(c - 'A' + 'a'))};
  } else if (const char* at = std::strchr(kShifted, c); at && c) {
    // strchr also matches the terminating zero, which would index past the names; testing c rules
    // that out.
    keys = {"Shift_L", kShiftedNames[at - kShifted]};
  } else if (const char* plain = std::strchr(kPlain, c); plain && c) {
    keys = {kPlainNames[plain - kPlain]};
  }
  return !keys.empty();
}

}  // namespace

bool TypeText(const std::string& display, const std::string& text) {
  std::vector<std::string> keys;
  // Stops at the first character without keys, such as a newline, leaving the earlier ones already
  // typed. Empty text succeeds.
  for (char c : text) {
    if (!KeysFor(c, keys) || !PressKeys(display, keys)) return false;
  }
  return true;
}

bool MovePointerInWindow(const std::string& display, const std::string& title, int x, int y) {
  ScreenRect place;
  // The offset counts from the window's own corner: with the window at 100,50, an x,y of 10,20
  // moves the pointer to 110,70.
  return FindWindow(display, title, place) && MovePointerTo(display, place.X + x, place.Y + y);
}

bool ResizeWindow(const std::string& display_name, const std::string& title, int width,
                  int height) {
  Display* display = XOpenDisplay(display_name.c_str());
  if (!display) return false;
  const ::Window window = FindNamed(display, DefaultRootWindow(display), title);
  if (window) {
    XResizeWindow(display, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(display, False);
  }
  XCloseDisplay(display);
  // True means the window was found and asked to resize, not that it now has that size.
  return window != 0;
}

bool MovePointerTo(const std::string& display_name, int x, int y) {
  Display* display = XOpenDisplay(display_name.c_str());
  if (!display) return false;
  // With None as the source window the move is unconditional, and x,y are root coordinates.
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
    const KeyCode code = symbol == NoSymbol ? 0 : XKeysymToKeycode(display, symbol);
    // One name without a keycode fails the whole call before any event is sent, so no key is left
    // held down.
    ok = ok && code != 0;
    codes.push_back(code);
  }
  if (ok) {
    for (KeyCode code : codes) XTestFakeKeyEvent(display, code, True, CurrentTime);
    // Releases in reverse, so a modifier outlasts the key it modifies: Shift down, a down, a up,
    // Shift up.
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
  // The position in the attributes is relative to the parent, which may be a frame, so the
  // window's 0,0 is translated to root coordinates instead. On failure place stays as it was.
  const bool found = window && XGetWindowAttributes(display, window, &attributes) &&
                     XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child);
  if (found) place = {x, y, attributes.width, attributes.height};
  XCloseDisplay(display);
  return found;
}

bool DestroyWindow(const std::string& display_name, const std::string& title) {
  Display* display = XOpenDisplay(display_name.c_str());
  if (!display) return false;
  const ::Window window = FindNamed(display, DefaultRootWindow(display), title);
  if (window) {
    XDestroyWindow(display, window);
    XSync(display, False);
  }
  XCloseDisplay(display);
  return window != 0;
}

}  // namespace windowtest
