#include "hosts/window/x_present.h"

#include <bit>

#include <SDL_syswm.h>
#ifdef VEQ_WINDOW_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace window {

#ifdef VEQ_WINDOW_X11
namespace {

constexpr unsigned long kRedMask = 0xFF0000, kGreenMask = 0x00FF00, kBlueMask = 0x0000FF;

// Whether the server keeps pixels of this depth in 32 bits each, as the room holds them.
bool ThirtyTwoBitsAPixel(Display* display, int depth) {
  int count = 0;
  XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
  bool found = false;
  for (int i = 0; i < count; ++i)
    found = found || (formats[i].depth == depth && formats[i].bits_per_pixel == 32);
  if (formats) XFree(formats);
  return found;
}

}  // namespace

void XPresent::Open(SDL_Window* window, int max_pixels) {
  Close();
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || max_pixels <= 0 || !SDL_GetWindowWMInfo(window, &info) ||
      info.subsystem != SDL_SYSWM_X11)
    return;
  Display* display = info.info.x11.display;
  const ::Window x_window = info.info.x11.window;
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, x_window, &attributes) || !attributes.visual) return;
  // The pixel values SDL's own update would send, in the masks of the visual: as the screen
  // shows them through a true colour visual, or through a direct colour one's colour map.
  const Visual* visual = attributes.visual;
  if ((visual->c_class != TrueColor && visual->c_class != DirectColor) ||
      visual->red_mask != kRedMask || visual->green_mask != kGreenMask ||
      visual->blue_mask != kBlueMask || (attributes.depth != 24 && attributes.depth != 32) ||
      !ThirtyTwoBitsAPixel(display, attributes.depth))
    return;
  GC gc = XCreateGC(display, x_window, 0, nullptr);
  if (!gc) return;
  display_ = display;
  window_ = x_window;
  gc_ = gc;
  depth_ = attributes.depth;
  max_pixels_ = max_pixels;
  pixels_.reset(new uint32_t[static_cast<size_t>(max_pixels)]);
}

void XPresent::Close() {
  if (gc_) XFreeGC(static_cast<Display*>(display_), static_cast<GC>(gc_));
  gc_ = nullptr;
  display_ = nullptr;
  window_ = 0;
  max_pixels_ = 0;
  pixels_.reset();
}

bool XPresent::Send(int x, int y, int w, int h) {
  if (!Ready() || !Fits(w, h)) return false;
  // The room described as an image in place: no copy of it is made but the request's.
  XImage image{};
  image.width = w;
  image.height = h;
  image.format = ZPixmap;
  image.data = reinterpret_cast<char*>(pixels_.get());
  image.byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
  image.bitmap_unit = 32;
  image.bitmap_bit_order = image.byte_order;
  image.bitmap_pad = 32;
  image.depth = depth_;
  image.bytes_per_line = w * 4;
  image.bits_per_pixel = 32;
  image.red_mask = kRedMask;
  image.green_mask = kGreenMask;
  image.blue_mask = kBlueMask;
  if (!XInitImage(&image)) return false;
  Display* display = static_cast<Display*>(display_);
  XPutImage(display, window_, static_cast<GC>(gc_), &image, 0, 0, x, y, static_cast<unsigned>(w),
            static_cast<unsigned>(h));
  XFlush(display);
  return true;
}
#else
void XPresent::Open(SDL_Window*, int) {}
void XPresent::Close() {}
bool XPresent::Send(int, int, int, int) {
  return false;
}
#endif

}  // namespace window
