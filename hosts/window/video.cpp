#include "hosts/window/video.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <SDL_syswm.h>

#include "hosts/window/renderer_probe.h"
#include "hosts/window/speaker.h"
#include "platform/text_file.h"
#ifdef VEQ_WINDOW_X11
#include <X11/Xlib.h>
#endif

namespace window {
namespace {

// The largest window the renderer draws into, each way, as large as the largest picture: what a
// window costs in memory (the renderer's buffers follow its size) stays bounded.
constexpr int kMaxWindowSide = pixels::PictureScaler::kMaxScaledSize;

// The output pixels, first..last, that the frame's dots from..to (inclusive) reach in a picture
// of size output pixels across a frame of frame_size dots. Output pixel i is smoothed from dot
// i * frame_size / size and the one after it, so the dot before from reaches in too; the
// division's rounding takes a pixel more at either end at most.
void SpanOfDots(int from, int to, int frame_size, int size, int& first, int& last) {
  first = std::max(0, (from - 1) * size / frame_size);
  last = std::min(size - 1, (to + 1) * size / frame_size);
}

// The largest rectangle sent to the X window by itself, in pixels: one cell of the largest
// picture (4:3 in the largest window) and the pixels beside it that its dots reach.
constexpr int kMaxSentPixels =
    ((pixels::kCellWidth + 2) * kMaxWindowSide / pixels::kFrameWidth + 2) *
    (kMaxWindowSide * 3 / 4 / pixels::kRows + 3);

#ifdef VEQ_WINDOW_X11
// An X error ends the program, as the X library's own handler would, but with one line of the
// program's own instead of the library's report: the usual one comes when another client
// destroys the window, as a BadWindow or an extension's error about its drawable. It ends at
// once, as that handler would: nothing else of the window can be done meanwhile.
int EndOnXError(Display*, XErrorEvent*) {
  pc::DiscardUnfinishedFile();
  std::fputs(
      "veqapp-window: the window is gone (closed by another program, or refused by the "
      "window system).\n",
      stderr);
  std::_Exit(1);
}
#endif

// With VEQAPP_VERBOSE, a line on standard error about how the window draws.
__attribute__((format(printf, 1, 2))) void Say(const char* format, ...) {
  if (!Speaker::Verbose()) return;
  std::va_list args;
  va_start(args, format);
  std::fputs("veqapp-window: ", stderr);
  std::vfprintf(stderr, format, args);
  std::fputc('\n', stderr);
  va_end(args);
}

}  // namespace

Video::~Video() {
  Close();
}

bool Video::Open(std::string& error) {
  const bool software = SoftwareWanted();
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
  // Room for the picture's colour codes at the size of the largest display, made now.
  int most = 0;
  for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(i, &mode) != 0) continue;
    const pixels::Rect largest = pixels::PictureRect(mode.w, mode.h);
    most = std::max(most, largest.W * largest.H);
  }
  scaled_.Reserve(most);
  SDL_Rect usable{0, 0, 1024, 768};
  SDL_GetDisplayUsableBounds(0, &usable);
  const pixels::Size size = pixels::InitialWindowSize(usable.w, usable.h);
  window_ =
      SDL_CreateWindow("VeQ Application Generator", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                       size.W, size.H, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window_) {
    error = SDL_GetError();
    Close();
    return false;
  }
  SDL_SetWindowMinimumSize(window_, 360, 270);
  SDL_SetWindowMaximumSize(window_, kMaxWindowSide, kMaxWindowSide);
#ifdef VEQ_WINDOW_X11
  if (SDL_strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0) XSetErrorHandler(EndOnXError);
#endif
  // The software renderer draws into the window's own surface: stacking an OpenGL texture
  // under that surface (SDL's default on X11) only costs more.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // Paced by the display's vertical sync where there is one; the program's time does not wait
  // for it, as presenting runs on the window's own thread.
  if (!software) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC);
  if (!software && !renderer_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) {
    error = SDL_GetError();
    Close();
    return false;
  }
  const RendererFacts facts = Facts();
  if (facts.Software) x_present_.Open(window_, kMaxSentPixels);
  Say("drawing with SDL's %s renderer%s", facts.Name.data(),
      x_present_.Ready() ? ", a blink's cells sent to the X window by themselves" : "");
  return true;
}

// SDL's choice, made in a child process first, unless a renderer was asked for: a child that
// made none, or died making one, leaves the software renderer, which needs no driver.
bool Video::SoftwareWanted() {
  const char* asked = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  if (asked && *asked) return false;
  const ProbedRenderer probed = ProbeRenderer();
  const bool software = !probed.Made || PreferSoftwareRenderer("", probed.Facts());
  if (probed.Made && probed.GlRenderer[0])
    Say("SDL's choice is its %s renderer on %s%s", probed.Name, probed.GlRenderer,
        software ? ", which draws on the processor" : "");
  else if (!probed.Made)
    Say("SDL could make no renderer in a trial");
  return software;
}

RendererFacts Video::Facts() const {
  SDL_RendererInfo info{};
  if (!renderer_ || SDL_GetRendererInfo(renderer_, &info) != 0) return {};
  return {info.name ? info.name : "", (info.flags & SDL_RENDERER_SOFTWARE) != 0, ""};
}

void Video::Close() {
  x_present_.Close();
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
}

bool Video::FitPicture(const pixels::Rect& picture) {
  const int w = std::min(picture.W, pixels::PictureScaler::kMaxScaledSize);
  const int h = std::min(picture.H, pixels::PictureScaler::kMaxScaledSize);
  if (texture_ && scaled_.Width() == w && scaled_.Height() == h) return false;
  if (texture_) SDL_DestroyTexture(texture_);
  texture_ = nullptr;
  scaled_.SetSize(w, h);
  if (w <= 0 || h <= 0) return true;
  texture_ =
      SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
  if (texture_) SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
  return true;
}

// Whether the window is no larger than the renderer may draw into.
bool Video::Bounded() const {
  int pw = 0, ph = 0;
  if (window_) SDL_GetWindowSizeInPixels(window_, &pw, &ph);
  return pw <= kMaxWindowSide && ph <= kMaxWindowSide;
}

// A window made larger than that (by another client: its own size is bounded) is given back the
// largest size, and nothing is drawn until it has it: the renderer's buffers are made only when
// it draws.
bool Video::Oversized() {
  if (Bounded()) return false;
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  SDL_SetWindowSize(window_, std::min(w, kMaxWindowSide), std::min(h, kMaxWindowSide));
  return true;
}

void Video::Present(const pixels::IndexedPicture& picture, const pixels::PictureColours& colours,
                    const pixels::CellMask& changed, bool whole, std::vector<uint32_t>* readback) {
  if (!renderer_ || Oversized()) return;
  int ow = 0, oh = 0;
  SDL_GetRendererOutputSize(renderer_, &ow, &oh);
  const pixels::Rect place = pixels::PictureRect(ow, oh);
  if (FitPicture(place)) whole = true;
  // The rows that changed, scaled anew; every row in new colours. The texture keeps the
  // picture's pixels between frames.
  const int all = scaled_.Height() - 1;
  bool recolour = whole || !(colours == texture_colours_);
  int first = 0, last = all;
  if (whole)
    scaled_.Update(picture, 0, all);
  else if (scaled_.ChangedRows(changed, first, last))
    recolour = !scaled_.Update(picture, first, last) || recolour;
  if (recolour) {
    first = 0;
    last = all;
  }
  texture_colours_ = colours;
  if (texture_ && first <= last) {
    const SDL_Rect band{0, first, scaled_.Width(), last - first + 1};
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, &band, &pixels, &pitch) == 0) {
      scaled_.Colour(picture, colours, first, last, static_cast<uint32_t*>(pixels), pitch / 4);
      SDL_UnlockTexture(texture_);
    }
  }
  SDL_SetRenderTarget(renderer_, nullptr);
  SDL_RenderSetViewport(renderer_, nullptr);
  if (!whole && !recolour && !readback && first <= last &&
      PresentCells(changed, place, first, last))
    return;
  // The picture and black bars beside it: the renderer's picture is drawn whole every time.
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  const SDL_Rect bars[4] = {{0, 0, ow, place.Y},
                            {0, place.Y + place.H, ow, oh - place.Y - place.H},
                            {0, place.Y, place.X, place.H},
                            {place.X + place.W, place.Y, ow - place.X - place.W, place.H}};
  for (const SDL_Rect& bar : bars)
    if (bar.w > 0 && bar.h > 0) SDL_RenderFillRect(renderer_, &bar);
  const SDL_Rect dst{place.X, place.Y, place.W, place.H};
  if (texture_)
    SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
  else
    SDL_RenderClear(renderer_);
  if (readback) {
    readback->assign(static_cast<size_t>(ow) * oh, 0);
    SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, readback->data(), ow * 4);
  }
  SDL_RenderPresent(renderer_);
  presented_pixels_ = static_cast<int64_t>(ow) * oh;
}

// SDL's software renderer keeps the window's pixels between presents: the changed cells' pixels
// in rows first..last are drawn there alone and sent to the X window by themselves.
bool Video::PresentCells(const pixels::CellMask& changed, const pixels::Rect& place, int first,
                         int last) {
  if (!x_present_.Ready() || !texture_ || scaled_.Width() != place.W || scaled_.Height() != place.H)
    return false;
  int from = pixels::kColumns, to = -1;
  for (int cell = 0; cell < pixels::kCells; ++cell) {
    if (!changed.Cell[cell]) continue;
    from = std::min(from, cell % pixels::kColumns);
    to = std::max(to, cell % pixels::kColumns);
  }
  if (to < from) return false;
  int left = 0, right = 0;
  SpanOfDots(from * pixels::kCellWidth, (to + 1) * pixels::kCellWidth - 1, pixels::kFrameWidth,
             place.W, left, right);
  const SDL_Rect band{left, first, right - left + 1, last - first + 1};
  const SDL_Rect shown{place.X + band.x, place.Y + band.y, band.w, band.h};
  if (!x_present_.Fits(band.w, band.h) || SDL_RenderCopy(renderer_, texture_, &band, &shown) != 0 ||
      SDL_RenderReadPixels(renderer_, &shown, SDL_PIXELFORMAT_RGB888, x_present_.Pixels(),
                           band.w * 4) != 0)
    return false;
  if (!x_present_.Send(shown.x, shown.y, shown.w, shown.h)) return false;
  presented_pixels_ = static_cast<int64_t>(shown.w) * shown.h;
  return true;
}

void Video::ToggleFullScreen() {
  if (!window_) return;
  const bool entering = !FullScreen();
  SDL_SetWindowFullscreen(window_, entering ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  CoverDisplay(entering);
}

#ifdef VEQ_WINDOW_X11
namespace {

// A window manager of the ICCCM owns the selection WM_S<screen>; one of the EWMH also names its
// window on the root.
bool WindowManagerRunning(Display* display) {
  const std::string selection = "WM_S" + std::to_string(DefaultScreen(display));
  const Atom owner_atom = XInternAtom(display, selection.c_str(), False);
  if (owner_atom != None && XGetSelectionOwner(display, owner_atom) != None) return true;
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  const bool named =
      XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, AnyPropertyType,
                         &type, &format, &items, &after, &data) == Success &&
      items > 0;
  if (data) XFree(data);
  return named;
}

}  // namespace
#endif

// On X, full screen is the window manager's to grant. Where there is none (an X server of its
// own, a kiosk), SDL takes the window for the screen's size while the X window keeps its own,
// so the picture would be cut to the window's former size. The window then covers the display
// by hand, and gets its place back when full screen ends.
void Video::CoverDisplay(bool cover) {
#ifdef VEQ_WINDOW_X11
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window_, &info) || info.subsystem != SDL_SYSWM_X11) return;
  Display* display = info.info.x11.display;
  const ::Window x_window = info.info.x11.window;
  if (!cover) {
    if (!covering_) return;
    covering_ = false;
    XMoveResizeWindow(display, x_window, uncovered_.X, uncovered_.Y,
                      static_cast<unsigned>(uncovered_.W), static_cast<unsigned>(uncovered_.H));
    XFlush(display);
    return;
  }
  if (WindowManagerRunning(display)) return;  // full screen is its to carry out
  SDL_Rect bounds{};
  if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window_), &bounds) != 0) return;
  XWindowAttributes now{};
  if (!XGetWindowAttributes(display, x_window, &now)) return;
  if (now.x == bounds.x && now.y == bounds.y && now.width == bounds.w && now.height == bounds.h)
    return;  // granted
  uncovered_ = {now.x, now.y, now.width, now.height};
  covering_ = true;
  XMoveResizeWindow(display, x_window, bounds.x, bounds.y, static_cast<unsigned>(bounds.w),
                    static_cast<unsigned>(bounds.h));
  XRaiseWindow(display, x_window);
  XFlush(display);
#else
  (void)cover;
#endif
}

bool Video::FullScreen() const {
  return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
}

void Video::ShowSystemPointer(bool shown) {
  if (pointer_shown_ == static_cast<int>(shown)) return;
  pointer_shown_ = shown;
  SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
}

void Video::SetWindowSize(int w, int h) {
  if (window_) SDL_SetWindowSize(window_, w, h);
}

pixels::Rect Video::PictureInWindow() const {
  int w = 0, h = 0;
  if (window_) SDL_GetWindowSize(window_, &w, &h);
  return pixels::PictureRect(w, h);
}

pixels::Size Video::WindowSize() const {
  int w = 0, h = 0;
  if (window_) SDL_GetWindowSize(window_, &w, &h);
  return {w, h};
}

void Video::OutputSize(int& w, int& h) const {
  w = h = 0;
  if (renderer_ && Bounded()) SDL_GetRendererOutputSize(renderer_, &w, &h);
}

}  // namespace window
