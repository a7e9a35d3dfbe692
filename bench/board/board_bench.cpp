// Figures of a board under load: 10, 50, 100 and 200 callers at once through a real sshd, each
// making a whole application, while every process the board runs for them (sshd's monitor,
// which runs as root, its session process and veqapp: the daemon's descendants) is sampled
// every 100 ms:
//   - peak memory of one caller's veqapp (its VmHWM, the largest of them) and the board's peak
//     proportional set size (PSS, shared pages shared out) for each caller, every process of
//     theirs included (target: at most 3 MB a caller);
//   - the board's own CPU for each caller (sshd's and everything it ran, from its own and its
//     children's times once every caller has ended), veqapp's alone, and the board's share of a
//     core meanwhile;
//   - the reports delivered, each compared byte for byte with its caller's application;
//   - how the cost of a caller grows: each figure a caller beside the same figure with 10.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/process_clock.h"
#include "tests/board/board.h"
#include "tests/forms/application_driver.h"

namespace {

using terminal_test::PtyTerminal;

// A line of a /proc file in kB (VmHWM in status, Pss in smaps_rollup).
double FieldKb(const std::string& path, const std::string& key) {
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key + ":", 0) == 0) return std::stod(line.substr(key.size() + 1));
  return 0;
}

// The fields of /proc/PID/stat after the name, from the state on (field 3 is the first).
std::vector<std::string> StatFields(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  const size_t name_end = text.rfind(')');
  std::vector<std::string> fields;
  if (name_end == std::string::npos) return fields;  // the process has gone meanwhile
  std::istringstream words(text.substr(name_end + 1));
  for (std::string word; words >> word;) fields.push_back(word);
  return fields;
}

double Ticks(const std::string& field) {
  return std::stod(field) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// User and system CPU seconds of a process; with children, those of its children that have
// ended and been waited for (and theirs) too.
double CpuSeconds(pid_t pid, bool children = false) {
  const std::vector<std::string> f = StatFields(pid);
  if (f.size() < 15) return 0;
  // utime, stime, cutime, cstime are fields 14 to 17.
  return Ticks(f[11]) + Ticks(f[12]) + (children ? Ticks(f[13]) + Ticks(f[14]) : 0);
}

// The descendants of a process now, with their names.
std::vector<std::pair<pid_t, std::string>> Descendants(pid_t root) {
  std::map<pid_t, std::vector<pid_t>> children;
  std::map<pid_t, std::string> names;
  std::error_code gone;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", gone)) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = std::stoi(name);
    const std::vector<std::string> f = StatFields(pid);
    if (f.size() < 2) continue;
    children[std::stoi(f[1])].push_back(pid);
    std::getline(std::ifstream(entry.path() / "comm"), names[pid]);
  }
  std::vector<std::pair<pid_t, std::string>> found;
  std::vector<pid_t> todo = children[root];
  while (!todo.empty()) {
    const pid_t pid = todo.back();
    todo.pop_back();
    found.push_back({pid, names[pid]});
    todo.insert(todo.end(), children[pid].begin(), children[pid].end());
  }
  return found;
}

// Reports in the folder that are, byte for byte, the application of one of the callers, each
// caller's once.
int ReportsByteForByte(const board_test::Board& board, int callers) {
  std::map<std::string, int> expected;  // a caller's report, and how often it is still to come
  for (int i = 0; i < callers; ++i)
    ++expected[forms_test::CrLfLines(board_test::CallerCase(i).Report)];
  int matching = 0;
  for (const std::string& name : board.Reports()) {
    auto it =
        expected.find(forms_test::ReadWholeFile(std::filesystem::path(board.Folder()) / name));
    if (it == expected.end() || it->second == 0) continue;
    --it->second;
    ++matching;
  }
  return matching;
}

// A caller's figures of the run with 10 callers, for the growth of the others.
std::map<std::string, double>& TenCallers() {
  static std::map<std::string, double> figures;
  return figures;
}

void BM_Callers(benchmark::State& state) {
  const int callers = static_cast<int>(state.range(0));
  for (auto _ : state) {
    board_test::Board board;
    if (!board.Problem().empty()) {
      state.SkipWithError(board.Problem().c_str());
      return;
    }
    // More callers than the shipped bound on logged-in callers lets in at once: the board's bound
    // is raised to them, as an operator would in its limits.conf.
    if (callers > 64)
      std::ofstream(board.SetupFile("limits.conf"))
          << board.User() << "\t-\tmaxlogins\t" << callers << "\n";
    board_test::Sshd sshd(board);
    if (!sshd.Problem().empty()) {
      state.SkipWithError(sshd.Problem().c_str());
      return;
    }
    const double board_cpu0 = CpuSeconds(sshd.Pid(), true), wall0 = bench::NowSeconds();
    // From addresses of their own, a few at a time, as the shipped bounds let them in.
    std::vector<std::unique_ptr<PtyTerminal>> terminals = board_test::SshCallers(sshd, callers);
    std::atomic<bool> done{false};
    double peak_hwm = 0, peak_pss = 0;
    size_t peak_processes = 0;
    std::map<pid_t, double> veqapp_cpu;  // the last CPU seen of each veqapp
    std::thread sampler([&] {
      while (!done) {
        double pss = 0;
        const auto processes = Descendants(sshd.Pid());
        for (const auto& [pid, name] : processes) {
          const std::string proc = "/proc/" + std::to_string(pid);
          pss += FieldKb(proc + "/smaps_rollup", "Pss");
          if (name != "veqapp") continue;
          peak_hwm = std::max(peak_hwm, FieldKb(proc + "/status", "VmHWM"));
          veqapp_cpu[pid] = std::max(veqapp_cpu[pid], CpuSeconds(pid));
        }
        peak_pss = std::max(peak_pss, pss);
        peak_processes = std::max(peak_processes, processes.size());
        usleep(100000);
      }
    });
    std::vector<std::thread> threads;
    for (int i = 0; i < callers; ++i)
      threads.emplace_back([&, i] {
        board_test::Apply(*terminals[static_cast<size_t>(i)], board_test::CallerCase(i));
      });
    for (std::thread& thread : threads) thread.join();
    done = true;
    sampler.join();
    // Every caller's processes ended and waited for: their CPU is in the daemon's children's.
    for (int waited = 0; !Descendants(sshd.Pid()).empty() && waited < 300; ++waited) usleep(50000);
    const double board_cpu = CpuSeconds(sshd.Pid(), true) - board_cpu0;
    const double wall = bench::NowSeconds() - wall0;
    double veqapp_total = 0;
    for (const auto& [pid, seconds] : veqapp_cpu) veqapp_total += seconds;

    std::map<std::string, double> caller = {
        {"pss_per_caller_kB", peak_pss / callers},
        {"board_cpu_s_per_caller", board_cpu / callers},
        {"veqapp_cpu_s_per_caller", veqapp_total / callers},
    };
    for (const auto& [name, value] : caller) state.counters[name] = value;
    if (callers == 10) TenCallers() = caller;
    for (const auto& [name, value] : TenCallers())
      if (value > 0) state.counters[name + "_vs_10"] = caller[name] / value;
    state.counters["reports_byte_for_byte"] = ReportsByteForByte(board, callers);
    state.counters["reports"] = static_cast<double>(board.Reports().size());
    state.counters["processes_per_caller"] = static_cast<double>(peak_processes) / callers;
    state.counters["veqapp_peak_rss_kB"] = peak_hwm;
    state.counters["board_cpu_pct_of_a_core"] = 100.0 * board_cpu / wall;
    const int whole = ReportsByteForByte(board, callers);
    if (whole != callers) {
      // A failed run shows no counters: its figures are said with the failure.
      std::string said = std::to_string(whole) + " of " + std::to_string(callers) +
                         " callers' reports came byte for byte;";
      for (const auto& [name, value] : state.counters)
        said += " " + name + "=" + std::to_string(value.value);
      state.SkipWithError(said.c_str());
    }
  }
}
BENCHMARK(BM_Callers)
    ->Arg(10)
    ->Arg(50)
    ->Arg(100)
    ->Arg(200)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
