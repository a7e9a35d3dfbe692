// CPU used by a program that polls the keyboard in a tight loop, as the menus do, under a real
// clock, until a key comes a second later: the virtual PC lets the host sleep until the key, so
// the loop should cost next to nothing and wake the host a couple of times. And the CPU and the
// host's waits a frame through two fades.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "screen/palette_fader.h"

namespace {

// A real clock, and a key typed at a given moment: a wait for input alone sleeps until then.
class RealClockHost : public pc::Host {
 public:
  explicit RealClockHost(uint64_t key_in_micros) : key_at_(NowMicros() + key_in_micros) {}
  uint64_t NowMicros() override {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
  }
  void Wait(uint64_t deadline) override {
    ++waits_;
    const uint64_t until = std::min(deadline, typed_ ? deadline : key_at_);
    const uint64_t now = NowMicros();
    if (until > now && until != pc::kNoDeadline) {
      timespec ts{static_cast<time_t>((until - now) / 1000000),
                  static_cast<long>((until - now) % 1000000 * 1000)};
      nanosleep(&ts, nullptr);
    }
    if (!typed_ && NowMicros() >= key_at_) typed_ = pc::PushKey('q', 0x10);
  }
  void Sound(uint16_t) override {}
  pc::HostDate Today() override { return {}; }
  void RuntimeError(int, const char*) override {}
  uint64_t Waits() const { return waits_; }

 private:
  uint64_t key_at_;
  bool typed_ = false;
  uint64_t waits_ = 0;
};

void PollUntilAKey() {
  while (!pc::KeyPressed()) {
  }
  pc::EndProgram(0);
}

double ProcessCpuSeconds() {
  timespec ts;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void BM_IdleKeyboardPoll(benchmark::State& state) {
  for (auto _ : state) {
    RealClockHost host(1'000'000);
    double cpu_before = ProcessCpuSeconds();
    uint64_t start = host.NowMicros();
    pc::RunProgram(host, {}, PollUntilAKey);
    double wall = static_cast<double>(host.NowMicros() - start) * 1e-6;
    state.counters["cpu_percent"] = 100.0 * (ProcessCpuSeconds() - cpu_before) / wall;
    state.counters["host_waits"] = static_cast<double>(host.Waits());
  }
}
BENCHMARK(BM_IdleKeyboardPoll)->Iterations(3)->Unit(benchmark::kMillisecond);

// A fade out and a fade in under the real clock: the fader's waits for the retrace let the host
// sleep from edge to edge of what a loop with interrupts on may observe (the retrace's start
// and end, the frame's start), a few waits a frame.
void FadeOutAndIn() {
  SavePalette();
  FadeOut();
  FadeIn();
  pc::EndProgram(0);
}

void BM_FadeWaits(benchmark::State& state) {
  for (auto _ : state) {
    RealClockHost host(UINT32_MAX);  // no key comes
    double cpu_before = ProcessCpuSeconds();
    uint64_t start = host.NowMicros();
    pc::RunProgram(host, {}, FadeOutAndIn);
    double wall = static_cast<double>(host.NowMicros() - start) * 1e-6;
    state.counters["cpu_percent"] = 100.0 * (ProcessCpuSeconds() - cpu_before) / wall;
    state.counters["host_waits_per_frame"] =
        static_cast<double>(host.Waits()) / (wall * pc::kFrameRate);
  }
}
BENCHMARK(BM_FadeWaits)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
