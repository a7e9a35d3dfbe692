// The window's peer in the benchmarks: a plain SDL program that fades the title page out and in
// as the window does, two fades of 64 steps at the VGA's 70.087 frames a second, recolouring
// the same picture at the window's first size. Its picture is the title page's colour indices
// enlarged to 960 x 720 (nearest dot); each step maps their 16 colours into a streaming
// texture and presents it, as a program written straight against SDL would.
//
// Started by the benchmark with DISPLAY and SDL_RENDER_DRIVER set; it says "ready" once its
// window shows the title page, fades on a line on standard input, then says "presented N" and
// ends.
#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "hosts/headless/headless.h"
#include "hosts/pixels/frame.h"
#include "hosts/pixels/picture.h"
#include "platform/display.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "screen/screen_images.h"

namespace {

constexpr int kW = 960, kH = 720;
constexpr long kFrameNanos = 14268017;  // 1 / 70.087 s

void SleepUntil(const timespec& at) {
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) != 0) {
  }
}

void Advance(timespec& at, long nanos) {
  at.tv_nsec += nanos;
  at.tv_sec += at.tv_nsec / 1000000000;
  at.tv_nsec %= 1000000000;
}

}  // namespace

int main() {
  // The title page's picture, drawn from the machine's font, with its palette and DAC.
  headless::VirtualHost host;
  pc::ResetMachine(host, {});
  pc::CopyToMemory(pc::kColourTextSegment, 0, TitleScreen.Cells, 4000);
  pc::Display frame = pc::CurrentDisplay();
  frame.Cursor.StartLine = 0x20;
  static pixels::IndexedPicture picture;
  pixels::PictureSources sources;
  pixels::CellMask changed{};
  pixels::UpdatePicture(frame, picture, sources, changed);
  std::vector<uint8_t> indices(static_cast<size_t>(kW) * kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      indices[static_cast<size_t>(y) * kW + x] =
          picture.Dots[(y * pixels::kFrameHeight / kH) * pixels::kFrameWidth +
                       x * pixels::kFrameWidth / kW];
  uint8_t saved[768];
  std::copy(frame.Dac, frame.Dac + 768, saved);

  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_Window* window = SDL_CreateWindow("plain fade loop", SDL_WINDOWPOS_CENTERED,
                                        SDL_WINDOWPOS_CENTERED, kW, kH, 0);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
  SDL_Texture* texture = renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                                      SDL_TEXTUREACCESS_STREAMING, kW, kH)
                                  : nullptr;
  if (!texture) return 1;

  // One step: the DAC's 16 attribute colours mapped over the picture, presented.
  uint8_t dac[768];
  const auto present = [&] {
    uint32_t rgb[16];
    for (int i = 0; i < 16; ++i) rgb[i] = pixels::DacRgb(dac, frame.Palette[i]);
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0) return;
    for (int y = 0; y < kH; ++y) {
      uint32_t* row = static_cast<uint32_t*>(pixels) + static_cast<size_t>(y) * (pitch / 4);
      const uint8_t* from = indices.data() + static_cast<size_t>(y) * kW;
      for (int x = 0; x < kW; ++x) row[x] = rgb[from[x]];
    }
    SDL_UnlockTexture(texture);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
  };
  std::copy(saved, saved + 768, dac);
  present();
  std::cout << "ready" << std::endl;
  std::string line;
  std::getline(std::cin, line);

  int presented = 0;
  timespec at;
  clock_gettime(CLOCK_MONOTONIC, &at);
  for (int fade = 0; fade < 2; ++fade)
    for (int k = 1; k <= 64; ++k) {
      for (int i = 0; i < 768; ++i)
        dac[i] = static_cast<uint8_t>(fade == 0 ? std::max(saved[i] - k, 0)
                                                : std::min<int>(saved[i], k));
      Advance(at, kFrameNanos);
      SleepUntil(at);
      SDL_Event event;
      while (SDL_PollEvent(&event)) {
      }
      present();
      ++presented;
    }
  std::cout << "presented " << presented << std::endl;
  SDL_Quit();
  return 0;
}
