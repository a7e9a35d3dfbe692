// The window and its picture: the frame drawn from the virtual PC, enlarged with sharp pixels
// to the VGA's 4:3 shape, centred in the window, and switched to full screen and back.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/window/frame.h"
#include "platform/window/layout.h"

namespace window {

class Video {
 public:
  Video() = default;
  ~Video();
  Video(const Video&) = delete;
  Video& operator=(const Video&) = delete;

  // Opens the window; false with the reason in error when there is no display to open it on.
  bool Open(std::string& error);
  void Close();

  // Draws this frame and shows it. Returns true when something on it blinks. When readback is
  // given, it receives the window's pixels (0xFFRRGGBB rows) as they are shown.
  bool Present(const TextFrame& frame, std::vector<uint32_t>* readback = nullptr);

  void ToggleFullScreen();
  bool FullScreen() const;
  void ShowSystemPointer(bool shown);
  void SetWindowSize(int w, int h);

  // The picture's place in window coordinates (those of the mouse events).
  Rect PictureInWindow() const;
  Size WindowSize() const;
  // The size of what Present's readback covers.
  void OutputSize(int& w, int& h) const;
  const uint32_t* FramePixels() const { return pixels_.data(); }

 private:
  bool EnsureSharpTexture(const Prescale& scale);

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* frame_ = nullptr;
  SDL_Texture* sharp_ = nullptr;  // the frame enlarged by whole numbers, then smoothed down
  Prescale sharp_scale_{0, 0};
  bool targets_ = false;  // the renderer can draw into textures
  int pointer_shown_ = -1;
  std::vector<uint32_t> pixels_;
};

}  // namespace window
