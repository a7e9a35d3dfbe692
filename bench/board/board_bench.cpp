// Figures of a board under load: fifty callers at once through a real sshd, each making a whole
// application, while the board user's processes are sampled every 100 ms:
//   - peak memory of one caller's veqapp (its VmHWM, the largest of them) and the board's peak
//     proportional set size (PSS, shared pages shared out) for each caller, sshd's session
//     processes included (target: at most 3 MB a caller);
//   - CPU time of veqapp for each caller, the machine's busy share and load average meanwhile.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/board/board.h"

namespace {

using terminal_test::PtyTerminal;

constexpr int kCallers = 50;

// A line of a /proc file in kB (VmHWM in status, Pss in smaps_rollup).
double FieldKb(const std::string& path, const std::string& key) {
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key + ":", 0) == 0) return std::stod(line.substr(key.size() + 1));
  return 0;
}

// User and system CPU seconds of a process.
double CpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  const size_t name_end = text.rfind(')');
  if (name_end == std::string::npos) return 0;  // the process has gone meanwhile
  std::istringstream fields(text.substr(name_end + 1));
  std::string skip;
  for (int i = 0; i < 11; ++i) fields >> skip;
  double user = 0, system = 0;
  fields >> user >> system;
  return (user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The machine's busy and total jiffies so far.
std::pair<double, double> MachineJiffies() {
  std::ifstream in("/proc/stat");
  std::string cpu;
  in >> cpu;
  double busy = 0, total = 0, value;
  for (int i = 0; i < 8 && in >> value; ++i) {
    total += value;
    if (i != 3 && i != 4) busy += value;  // idle and iowait aside
  }
  return {busy, total};
}

double LoadAverage() {
  std::ifstream in("/proc/loadavg");
  double one = 0;
  in >> one;
  return one;
}

void BM_FiftyCallers(benchmark::State& state) {
  for (auto _ : state) {
    board_test::Board board;
    if (!board.Problem().empty()) {
      state.SkipWithError(board.Problem().c_str());
      return;
    }
    board_test::Sshd sshd;
    if (!sshd.Problem().empty()) {
      state.SkipWithError(sshd.Problem().c_str());
      return;
    }
    const auto [busy0, total0] = MachineJiffies();
    // From addresses of their own, a few at a time, as the shipped bounds let them in.
    std::vector<std::unique_ptr<PtyTerminal>> callers = board_test::SshCallers(sshd, kCallers);
    std::atomic<bool> done{false};
    double peak_hwm = 0, peak_pss = 0, load = 0;
    std::vector<std::pair<pid_t, double>> cpu;  // the last CPU seen of each veqapp
    std::thread sampler([&] {
      while (!done) {
        double pss = 0;
        for (const auto& [pid, name] : board_test::ProcessesOf(board_test::kUser)) {
          const std::string proc = "/proc/" + std::to_string(pid);
          pss += FieldKb(proc + "/smaps_rollup", "Pss");
          if (name != "veqapp") continue;
          peak_hwm = std::max(peak_hwm, FieldKb(proc + "/status", "VmHWM"));
          auto seen = std::find_if(cpu.begin(), cpu.end(), [&](auto& p) { return p.first == pid; });
          if (seen == cpu.end()) seen = cpu.insert(cpu.end(), {pid, 0.0});
          seen->second = std::max(seen->second, CpuSeconds(pid));
        }
        peak_pss = std::max(peak_pss, pss);
        load = std::max(load, LoadAverage());
        usleep(100000);
      }
    });
    std::vector<std::thread> threads;
    for (int i = 0; i < kCallers; ++i)
      threads.emplace_back([&, i] {
        board_test::Apply(*callers[static_cast<size_t>(i)], board_test::CallerCase(i));
      });
    for (std::thread& thread : threads) thread.join();
    done = true;
    sampler.join();
    const auto [busy1, total1] = MachineJiffies();
    double cpu_total = 0;
    for (const auto& [pid, seconds] : cpu) cpu_total += seconds;
    state.counters["reports"] = static_cast<double>(board_test::Reports().size());
    state.counters["veqapp_peak_rss_kB"] = peak_hwm;
    state.counters["pss_per_caller_kB"] = peak_pss / kCallers;
    state.counters["veqapp_cpu_s_per_caller"] = cpu_total / kCallers;
    state.counters["machine_busy_pct"] = 100.0 * (busy1 - busy0) / (total1 - total0);
    state.counters["load_avg_1min_peak"] = load;
  }
}
BENCHMARK(BM_FiftyCallers)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
