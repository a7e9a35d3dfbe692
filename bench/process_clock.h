// The clocks the benchmarks of real programs read: wall time, the CPU time a process of theirs
// has used, and how often it chose to wait; and the memory it holds.
#pragma once

#include <sys/types.h>
#include <time.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace bench {

inline double NowSeconds() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Nanoseconds a thread (/proc/PID/task/TID) has been on a CPU: the first figure of its
// scheduler statistics.
inline double TaskCpuNs(const std::filesystem::path& task) {
  std::ifstream in(task / "schedstat");
  double ns = 0;
  in >> ns;
  return ns;
}

// Times a thread has given up its CPU of its own accord (a wait, a sleep, a blocking read):
// its wake-ups. The switches forced on it when another thread wanted the CPU (preemptions, as
// often as the machine is loaded) are not its own and are not counted.
inline double TaskWakeUps(const std::filesystem::path& task) {
  std::ifstream in(task / "status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stod(line.substr(24));
  return 0;
}

// CPU time the process's threads have used, in seconds.
inline double CpuSeconds(pid_t pid) {
  double ns = 0;
  std::error_code gone;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& task : std::filesystem::directory_iterator(tasks, gone))
    ns += TaskCpuNs(task.path());
  return ns * 1e-9;
}

// The wake-ups of the process's threads (all of them, or the one of this name, as
// /proc/PID/task/TID/comm gives it).
inline double WakeUps(pid_t pid, const std::string& thread_name = "") {
  double wake_ups = 0;
  std::error_code gone;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& task : std::filesystem::directory_iterator(tasks, gone)) {
    if (!thread_name.empty()) {
      std::string comm;
      std::getline(std::ifstream(task.path() / "comm"), comm);
      if (comm != thread_name) continue;
    }
    wake_ups += TaskWakeUps(task.path());
  }
  return wake_ups;
}

// A figure in kB of a file of /proc/PID: VmRSS or VmHWM in status, Pss in smaps_rollup; 0 when
// the process or the line is not there.
inline double ProcKb(pid_t pid, const std::string& file, const std::string& key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key + ":", 0) == 0) return std::stod(line.substr(key.size() + 1));
  return 0;
}

}  // namespace bench
