// CPU used by a program that polls the keyboard in a tight loop, as the menus do, under a real
// clock: the virtual PC lets the host sleep between frames, so the loop should cost next to
// nothing.
#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>

#include "platform/console.h"
#include "platform/machine.h"

namespace {

class RealClockHost : public pc::Host {
 public:
  uint64_t NowMicros() override {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
  }
  void Wait(uint64_t deadline) override {
    uint64_t now = NowMicros();
    if (deadline <= now) return;
    timespec ts{static_cast<time_t>((deadline - now) / 1000000),
                static_cast<long>((deadline - now) % 1000000 * 1000)};
    nanosleep(&ts, nullptr);
  }
  void Sound(uint16_t) override {}
  pc::HostDate Today() override { return {}; }
  void RuntimeError(int, const char*) override {}
};

uint64_t g_end_micros;
RealClockHost* g_host;

void PollUntilTheEnd() {
  while (g_host->NowMicros() < g_end_micros) pc::KeyPressed();
  pc::EndProgram(0);
}

double ProcessCpuSeconds() {
  timespec ts;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void BM_IdleKeyboardPoll(benchmark::State& state) {
  RealClockHost host;
  g_host = &host;
  for (auto _ : state) {
    double cpu_before = ProcessCpuSeconds();
    uint64_t start = host.NowMicros();
    g_end_micros = start + 1'000'000;
    pc::RunProgram(host, {}, PollUntilTheEnd);
    double wall = static_cast<double>(host.NowMicros() - start) * 1e-6;
    state.counters["cpu_percent"] = 100.0 * (ProcessCpuSeconds() - cpu_before) / wall;
  }
}
BENCHMARK(BM_IdleKeyboardPoll)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
