// Time to draw one 720 x 400 frame of the window host from the virtual PC (target: under 2 ms).
#include <benchmark/benchmark.h>

#include <vector>

#include "hosts/headless/headless.h"
#include "hosts/pixels/frame.h"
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

}  // namespace
