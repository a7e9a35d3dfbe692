// A small rectangle of the window's pixels sent straight to its X window, for SDL's software
// renderer. SDL's own update of an X window's pixels waits for the X server to have drawn them
// (a round trip, XSync) every time, so that a present costs the window's thread a second wake-up
// beside the one that brought it. A few cells drawn again (the cursor's blink) go out instead as
// one image request on SDL's own connection, in order with SDL's requests, flushed without
// waiting for an answer: the pixels are copied into the request, so nothing waits on the server
// to have read them.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>

namespace window {

class XPresent {
 public:
  XPresent() = default;
  ~XPresent() { Close(); }
  XPresent(const XPresent&) = delete;
  XPresent& operator=(const XPresent&) = delete;

  // Ready for the window when it is an X window of 24-bit colour in 8-bit channels (the pixels
  // of SDL_PIXELFORMAT_RGB888), with room for rectangles of up to max_pixels made now;
  // else Ready() stays false and the window is presented by SDL alone.
  void Open(SDL_Window* window, int max_pixels);
  void Close();
  bool Ready() const { return gc_ != nullptr; }

  // Whether a rectangle of w x h pixels fits the room.
  bool Fits(int w, int h) const { return w > 0 && h > 0 && w * h <= max_pixels_; }
  // The room, for w x h pixels in rows of w (SDL_PIXELFORMAT_RGB888).
  uint32_t* Pixels() { return pixels_.get(); }
  // Sends the w x h pixels in the room to the window at x, y and flushes them to the server;
  // false when they could not be described to the X library.
  bool Send(int x, int y, int w, int h);

 private:
  void* display_ = nullptr;  // SDL's connection to the X server (Display*)
  unsigned long window_ = 0;
  void* gc_ = nullptr;  // a graphics context of the window's own (GC)
  int depth_ = 0;
  int max_pixels_ = 0;
  std::unique_ptr<uint32_t[]> pixels_;
};

}  // namespace window
