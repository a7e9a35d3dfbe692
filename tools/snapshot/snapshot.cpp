// snapshot: pictures of the program made by the program itself, on the virtual PC under a
// virtual clock, drawn as the window draws a frame.
//   snapshot main-menu OUT.png     the main menu as it stands after the title (720 x 400)
//   snapshot icon SIZE OUT.png     the title's logo, scaled into a SIZE x SIZE icon (128 colours)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/program_start.h"
#include "hosts/headless/headless.h"
#include "hosts/pixels/frame.h"
#include "platform/console.h"
#include "platform/machine.h"
#include "tools/snapshot/png.h"

namespace {

constexpr uint64_t kSecond = 1000000;

snapshot::Picture Frame() {
  snapshot::Picture picture;
  picture.W = pixels::kFrameWidth;
  picture.H = pixels::kFrameHeight;
  picture.Pixels.resize(pixels::kFramePixels);
  pc::Display frame = pc::CurrentDisplay();
  frame.FrameNumber = 0;  // blinking cells in their visible phase
  pixels::DrawFrame(frame, picture.Pixels.data());
  return picture;
}

// The program runs until the clock reaches the moment of the picture, which is taken there.
struct SnapshotHost : headless::VirtualHost {
  uint64_t At = 0;
  snapshot::Picture Taken;
  void Wait(uint64_t deadline_micros) override {
    // The moment of the picture ends a wait for input too.
    VirtualHost::Wait(std::min(deadline_micros, At));
    if (now_ >= At) {
      Taken = Frame();
      pc::EndProgram(0);
    }
  }
};

snapshot::Picture RunUntil(uint64_t at, bool to_main_menu) {
  SnapshotHost host;
  host.At = at;
  if (to_main_menu) host.ScheduleKey(8 * kSecond, {' ', 0x39});  // past the title
  pc::RunProgram(host, {.MousePresent = false, .VgaDisplayQueries = true}, VeqMain);
  return host.Taken;
}

// The title's logo (cells 10 to 70 of rows 1 to 18) as a monitor shows it, its pixels 1.35 times
// as tall as wide (720 x 400 on a 4:3 screen), centred on black in a square; each icon pixel is
// the mean of 8 x 8 samples of what it covers.
snapshot::Picture Icon(const snapshot::Picture& title, int size) {
  const double x0 = 10 * pixels::kCellWidth, x1 = 71 * pixels::kCellWidth;
  const double y0 = 1 * pixels::kCellHeight, y1 = 19 * pixels::kCellHeight;
  const double aspect = (4.0 / 720) / (3.0 / 400);  // width of a pixel over its height
  const double width = x1 - x0, height = (y1 - y0) / aspect;
  const double scale = size / (width > height ? width : height);  // icon pixels per unit
  const double left = (size - width * scale) / 2, top = (size - height * scale) / 2;
  constexpr int kSamples = 8;
  snapshot::Picture icon;
  icon.W = icon.H = size;
  icon.Pixels.resize(static_cast<size_t>(size) * size);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      uint32_t sum[3] = {0, 0, 0};
      for (int j = 0; j < kSamples; ++j) {
        for (int i = 0; i < kSamples; ++i) {
          double ux = (x + (i + 0.5) / kSamples - left) / scale;
          double uy = (y + (j + 0.5) / kSamples - top) / scale;
          int sx = static_cast<int>(x0 + ux), sy = static_cast<int>(y0 + uy * aspect);
          if (ux < 0 || uy < 0 || sx >= x1 || sy >= y1) continue;  // black around the logo
          uint32_t p = title.Pixels[static_cast<size_t>(sy) * title.W + sx];
          sum[0] += (p >> 16) & 255;
          sum[1] += (p >> 8) & 255;
          sum[2] += p & 255;
        }
      }
      constexpr uint32_t n = kSamples * kSamples;
      icon.Pixels[static_cast<size_t>(y) * size + x] =
          0xFF000000u | (sum[0] / n) << 16 | (sum[1] / n) << 8 | (sum[2] / n);
    }
  }
  return icon;
}

// The icon in at most this many colours, so that it is written with a small palette: its rarest
// colour, a few pixels on the edge of a letter, joins the colour nearest to it, again and again,
// which leaves the icon's look as it was.
constexpr size_t kIconColours = 128;

void ReduceColours(snapshot::Picture& icon, size_t most) {
  struct Colour {
    uint32_t Rgb;
    int Pixels;
  };
  std::vector<Colour> colours;
  for (const uint32_t p : icon.Pixels) {
    auto it =
        std::find_if(colours.begin(), colours.end(), [p](const Colour& c) { return c.Rgb == p; });
    if (it == colours.end())
      colours.push_back({p, 1});
    else
      ++it->Pixels;
  }
  const auto distance = [](uint32_t a, uint32_t b) {
    int sum = 0;
    for (int shift = 0; shift < 24; shift += 8) {
      const int d = static_cast<int>(a >> shift & 255) - static_cast<int>(b >> shift & 255);
      sum += d * d;
    }
    return sum;
  };
  while (colours.size() > most) {
    // The rarest, the lowest of them on a tie, so that the icon is the same at every build.
    auto rarest =
        std::min_element(colours.begin(), colours.end(), [](const Colour& a, const Colour& b) {
          return a.Pixels != b.Pixels ? a.Pixels < b.Pixels : a.Rgb < b.Rgb;
        });
    const Colour gone = *rarest;
    colours.erase(rarest);
    auto nearest =
        std::min_element(colours.begin(), colours.end(), [&](const Colour& a, const Colour& b) {
          const int da = distance(a.Rgb, gone.Rgb), db = distance(b.Rgb, gone.Rgb);
          return da != db ? da < db : a.Rgb < b.Rgb;
        });
    nearest->Pixels += gone.Pixels;
    std::replace(icon.Pixels.begin(), icon.Pixels.end(), gone.Rgb, nearest->Rgb);
  }
}

int Usage() {
  std::fputs("usage: snapshot main-menu OUT.png | snapshot icon SIZE OUT.png\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  snapshot::Picture picture;
  std::string out;
  if (argc == 3 && std::strcmp(argv[1], "main-menu") == 0) {
    picture = RunUntil(12 * kSecond, true);
    out = argv[2];
  } else if (argc == 4 && std::strcmp(argv[1], "icon") == 0) {
    int size = std::atoi(argv[2]);
    if (size < 16 || size > 512) return Usage();
    picture = Icon(RunUntil(8 * kSecond, false), size);
    ReduceColours(picture, kIconColours);
    out = argv[3];
  } else {
    return Usage();
  }
  if (picture.Pixels.empty()) {
    std::fputs("snapshot: the program ended before the picture\n", stderr);
    return 1;
  }
  if (!snapshot::WritePng(out, picture)) {
    std::fprintf(stderr, "snapshot: cannot write %s\n", out.c_str());
    return 1;
  }
  return 0;
}
