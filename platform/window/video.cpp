/*
 * Draws text frames into a pixel buffer, uploads that to a texture and shows it scaled in an SDL
 * window. Open builds the window, the renderer and the frame texture, each needing the one before,
 * and Close takes them down in reverse. Present does the work for each picture, by way of a
 * second, enlarged texture when the picture is not a whole multiple of the frame's size.
 */
#include "platform/window/video.h"

namespace window {

Video::~Video() {
  Close();
}

bool Video::Open(std::string& error) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = SDL_GetError();
    return false;
  }
  // With no window system SDL falls back to drivers that show nothing; those count as no
  // display unless they were asked for.
  const char* driver = SDL_GetCurrentVideoDriver();
  const std::string name = driver ? driver : "";
  if (!SDL_getenv("SDL_VIDEODRIVER") &&
      (name == "offscreen" || name == "dummy" || name == "evdev")) {
    error = "no window system found";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  // These starting values serve when SDL cannot tell the usable area.
  SDL_Rect usable{0, 0, 1024, 768};
  SDL_GetDisplayUsableBounds(0, &usable);
  const Size size = InitialWindowSize(usable.w, usable.h);
  window_ =
      SDL_CreateWindow("VeQ Application Generator", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                       size.W, size.H, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window_) {
    // The reason is copied before Close, whose SDL calls could replace it.
    error = SDL_GetError();
    Close();
    return false;
  }
  SDL_SetWindowMinimumSize(window_, 360, 270);
  // Paced by the display's vertical sync where there is one.
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC);
  // Each fallback asks for less: first a renderer without vertical sync, then the software one.
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) {
    error = SDL_GetError();
    Close();
    return false;
  }
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer_, &info);
  // Without this ability Present scales the frame straight to the window.
  targets_ = (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
  frame_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                             kFrameWidth, kFrameHeight);
  if (!frame_) {
    error = SDL_GetError();
    Close();
    return false;
  }
  SDL_SetTextureScaleMode(frame_, SDL_ScaleModeNearest);
  // Gives the buffer its size, which Present relies on: it passes only the bare pointer to
  // DrawFrame.
  pixels_.assign(kFramePixels, 0xFF000000u);
  return true;
}

void Video::Close() {
  // Textures go before their renderer, since SDL frees a renderer's textures with it and a later
  // destroy would touch freed memory. Clearing the pointers lets Close run twice, as it does when
  // the host closes the video before the destructor.
  if (sharp_) SDL_DestroyTexture(sharp_);
  if (frame_) SDL_DestroyTexture(frame_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  sharp_ = nullptr;
  frame_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
}

bool Video::EnsureSharpTexture(const Prescale& scale) {
  if (sharp_ && sharp_scale_.X == scale.X && sharp_scale_.Y == scale.Y) return true;
  if (sharp_) SDL_DestroyTexture(sharp_);
  sharp_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                             kFrameWidth * scale.X, kFrameHeight * scale.Y);
  // Recorded even when the creation failed: the null sharp_ still makes the next call try again.
  sharp_scale_ = scale;
  if (!sharp_) return false;
  SDL_SetTextureScaleMode(sharp_, SDL_ScaleModeLinear);
  return true;
}

bool Video::Present(const TextFrame& frame, std::vector<uint32_t>* readback) {
  // Drawn before the renderer is checked, so that the caller learns about blinking even with no
  // window to show the frame in.
  const bool blinks = DrawFrame(frame, pixels_.data());
  if (!renderer_) return blinks;
  // The last argument is the length of a row in bytes, four to a pixel.
  SDL_UpdateTexture(frame_, nullptr, pixels_.data(), kFrameWidth * 4);
  int ow = 0, oh = 0;
  SDL_GetRendererOutputSize(renderer_, &ow, &oh);
  const Rect picture = PictureRect(ow, oh);
  const SDL_Rect dst{picture.X, picture.Y, picture.W, picture.H};
  const Prescale scale = SharpPrescale(picture);
  // A picture of exactly twice the frame's width and height, with a scale of 2 by 2, needs no
  // smoothing and is copied directly.
  const bool exact = picture.W == kFrameWidth * scale.X && picture.H == kFrameHeight * scale.Y;

  SDL_SetRenderTarget(renderer_, nullptr);
  SDL_RenderSetViewport(renderer_, nullptr);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (!exact && targets_ && EnsureSharpTexture(scale)) {
    // Whole-number enlargement with sharp pixels, then a smooth step down to the picture's
    // size, so that no pixel row comes out thicker than its neighbours.
    // The viewport is set anew after each switch of target: the one SDL keeps for the window
    // can be from before a change of the window's size.
    SDL_SetRenderTarget(renderer_, sharp_);
    SDL_RenderSetViewport(renderer_, nullptr);
    SDL_RenderCopy(renderer_, frame_, nullptr, nullptr);
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_RenderSetViewport(renderer_, nullptr);
    SDL_RenderCopy(renderer_, sharp_, nullptr, &dst);
  } else {
    SDL_RenderCopy(renderer_, frame_, nullptr, &dst);
  }
  if (readback) {
    readback->assign(static_cast<size_t>(ow) * oh, 0);
    // Read before SDL_RenderPresent, after which the back buffer's contents are no longer defined.
    SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, readback->data(), ow * 4);
  }
  SDL_RenderPresent(renderer_);
  return blinks;
}

void Video::ToggleFullScreen() {
  if (window_) SDL_SetWindowFullscreen(window_, FullScreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

bool Video::FullScreen() const {
  // SDL_WINDOW_FULLSCREEN_DESKTOP contains this bit, so the mode ToggleFullScreen sets is
  // recognised here.
  return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
}

void Video::ShowSystemPointer(bool shown) {
  // pointer_shown_ starts at -1, which equals neither 0 nor 1, so the first call gets through to
  // SDL whatever it asks for.
  if (pointer_shown_ == static_cast<int>(shown)) return;
  pointer_shown_ = shown;
  SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
}

void Video::SetWindowSize(int w, int h) {
  if (window_) SDL_SetWindowSize(window_, w, h);
}

// Measured in window units, not in the output pixels Present uses: on a high-DPI display a window
// 1000 units wide can have 2000 pixels, and mouse events count in units.
Rect Video::PictureInWindow() const {
  int w = 0, h = 0;
  if (window_) SDL_GetWindowSize(window_, &w, &h);
  return PictureRect(w, h);
}

Size Video::WindowSize() const {
  int w = 0, h = 0;
  if (window_) SDL_GetWindowSize(window_, &w, &h);
  return {w, h};
}

void Video::OutputSize(int& w, int& h) const {
  w = h = 0;
  if (renderer_) SDL_GetRendererOutputSize(renderer_, &w, &h);
}

}  // namespace window
