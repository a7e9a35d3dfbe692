// Time to draw one 720 x 400 frame of the window host from the virtual PC (target: under 2 ms),
// and the time of a fade step of the window's picture at its size in a window: the picture
// recoloured from its colour codes, beside it scaled anew in the new colours.
#include <benchmark/benchmark.h>

#include <vector>

#include "hosts/headless/headless.h"
#include "hosts/pixels/frame.h"
#include "hosts/pixels/picture.h"
#include "hosts/pixels/scaled_picture.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "screen/screen_images.h"

namespace {

void DrawFrames(benchmark::State& state, const uint8_t* screen) {
  headless::VirtualHost host;
  pc::ResetMachine(host, {});
  pc::CopyToMemory(pc::kColourTextSegment, 0, screen, 4000);
  std::vector<uint32_t> pixels(pixels::kFramePixels);
  for (auto _ : state) {
    const pc::Display frame = pc::CurrentDisplay();
    benchmark::DoNotOptimize(pixels::DrawFrame(frame, pixels.data()));
    benchmark::ClobberMemory();
  }
}

void BM_DrawTitleFrame(benchmark::State& state) {
  DrawFrames(state, TitleScreen.Cells);
}
BENCHMARK(BM_DrawTitleFrame)->Unit(benchmark::kMicrosecond);

// Every cell a different code and colour, half of them blinking, the cursor shown.
void BM_DrawBusyFrame(benchmark::State& state) {
  static uint8_t screen[4000];
  for (int i = 0; i < 2000; ++i) {
    screen[i * 2] = static_cast<uint8_t>(i * 7);
    screen[i * 2 + 1] = static_cast<uint8_t>(i * 13);
  }
  DrawFrames(state, screen);
}
BENCHMARK(BM_DrawBusyFrame)->Unit(benchmark::kMicrosecond);

// The title page's picture and its colours at the 64 levels of a fade.
struct FadingTitle {
  pixels::IndexedPicture Picture{};
  pixels::PictureColours Levels[64];
  FadingTitle() {
    headless::VirtualHost host;
    pc::ResetMachine(host, {});
    pc::CopyToMemory(pc::kColourTextSegment, 0, TitleScreen.Cells, 4000);
    const pc::Display frame = pc::CurrentDisplay();
    pixels::PictureSources sources;
    pixels::CellMask changed;
    pixels::UpdatePicture(frame, Picture, sources, changed);
    const pixels::PictureColours full = pixels::ColoursOf(frame);
    for (uint32_t level = 0; level < 64; ++level)
      for (int i = 0; i < 16; ++i) {
        const uint32_t c = full.Rgb[i];
        const uint32_t r = (c >> 16 & 0xFF) * level / 63, g = (c >> 8 & 0xFF) * level / 63,
                       b = (c & 0xFF) * level / 63;
        Levels[level].Rgb[i] = 0xFF000000u | r << 16 | g << 8 | b;
      }
  }
};

// The window's first size on most displays, the window benchmark's size, and the first size
// twice.
void WindowSizes(benchmark::internal::Benchmark* b) {
  b->Args({720, 540})->Args({960, 720})->Args({1440, 1080});
}

// Times step(picture, colours, out) over the fade's levels in turn, out w x h pixels.
template <typename Step>
void FadeSteps(benchmark::State& state, const FadingTitle& title, int w, int h, Step step) {
  std::vector<uint32_t> out(static_cast<size_t>(w) * h);
  int level = 0;
  for (auto _ : state) {
    level = (level + 1) % 64;
    step(title.Picture, title.Levels[level], out.data());
    benchmark::ClobberMemory();
  }
}

// A fade step of the picture at each of the window sizes: every output pixel in the next level's
// colours, with the mixtures the picture has there and the bytes its codes take.
void BM_FadeStep(benchmark::State& state) {
  static const FadingTitle title;
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  pixels::ScaledPicture scaled(w * h, pixels::ScaledPicture::kMaxMixtures);
  scaled.SetSize(w, h);
  scaled.Update(title.Picture, 0, h - 1);
  FadeSteps(state, title, w, h, [&](const auto& picture, const auto& colours, uint32_t* out) {
    scaled.Colour(picture, colours, 0, h - 1, out, w);
  });
  state.counters["coded"] = scaled.Coded();
  state.counters["mixtures"] = scaled.Mixtures();
  state.counters["code_bytes"] = scaled.CodeBytes();
}
BENCHMARK(BM_FadeStep)->Apply(WindowSizes)->Unit(benchmark::kMicrosecond);

// The same step with the picture scaled anew in each level's colours.
void BM_FadeStepScaledAnew(benchmark::State& state) {
  static const FadingTitle title;
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  static pixels::PictureScaler scaler;
  scaler.SetSize(w, h);
  FadeSteps(state, title, w, h, [&](const auto& picture, const auto& colours, uint32_t* out) {
    scaler.ScaleRows(picture, colours, 0, h - 1, out, w);
  });
}
BENCHMARK(BM_FadeStepScaledAnew)->Apply(WindowSizes)->Unit(benchmark::kMicrosecond);

}  // namespace
