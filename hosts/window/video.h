// The window and its picture: the indexed picture of the virtual PC scaled to the VGA's 4:3
// shape, centred in the window, and switched to full screen and back. The picture is kept at its
// size in the window, as colour codes, so that a frame where a few cells changed scales and
// uploads their rows alone, and one where only the colours changed (a fade) recolours it. On
// SDL's software renderer in an X window, a few cells that changed (a blink, a key typed) are
// presented by themselves (x_present.h).
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "hosts/pixels/layout.h"
#include "hosts/pixels/picture.h"
#include "hosts/pixels/scaled_picture.h"
#include "hosts/window/renderer_choice.h"
#include "hosts/window/x_present.h"

namespace window {

class Video {
 public:
  Video() = default;
  ~Video();
  Video(const Video&) = delete;
  Video& operator=(const Video&) = delete;

  // Opens the window on the renderer a user would want (renderer_choice.h); false with the
  // reason in error when there is no display to open it on. With VEQAPP_VERBOSE it names the
  // renderer on standard error.
  bool Open(std::string& error);
  void Close();

  // Shows the picture: the cells in changed scaled anew, or all of it when whole, and all of it
  // recoloured when the colours are not those of the last picture shown. When readback
  // is given, it receives the window's pixels (0xFFRRGGBB rows) as they are shown.
  void Present(const pixels::IndexedPicture& picture, const pixels::PictureColours& colours,
               const pixels::CellMask& changed, bool whole,
               std::vector<uint32_t>* readback = nullptr);

  void ToggleFullScreen();
  bool FullScreen() const;
  void ShowSystemPointer(bool shown);
  void SetWindowSize(int w, int h);

  // The picture's place in window coordinates (those of the mouse events).
  pixels::Rect PictureInWindow() const;
  pixels::Size WindowSize() const;
  // The size of what Present's readback covers.
  void OutputSize(int& w, int& h) const;
  // The window's pixels the last present sent: all of them, or a few cells' by themselves.
  int64_t PresentedPixels() const { return presented_pixels_; }

 private:
  // Whether to draw with SDL's software renderer rather than with SDL's choice.
  static bool SoftwareWanted();
  // What SDL tells of the renderer the window draws with (without its GL_RENDERER).
  RendererFacts Facts() const;
  bool FitPicture(const pixels::Rect& picture);
  // Presents the cells that changed, in output rows first..last of the texture, by themselves
  // where the window can (XPresent); false when it cannot, for the whole picture to go out.
  bool PresentCells(const pixels::CellMask& changed, const pixels::Rect& place, int first,
                    int last);
  bool Bounded() const;
  bool Oversized();
  void CoverDisplay(bool cover);

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;            // the picture at its size in the window
  pixels::ScaledPicture scaled_;              // and as colour codes
  pixels::PictureColours texture_colours_{};  // the colours of the texture's pixels
  XPresent x_present_;                        // a few cells sent to an X window by themselves
  int64_t presented_pixels_ = 0;
  int pointer_shown_ = -1;
  bool covering_ = false;     // the window covers the display by its own hand
  pixels::Rect uncovered_{};  // and this is where it was before
};

}  // namespace window
