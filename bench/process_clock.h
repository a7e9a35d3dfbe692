// The clocks the benchmarks of real programs read: wall time, and the CPU time a process of
// theirs has used.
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

// The first and third figures of the scheduler statistics of all the process's threads
// (/proc/PID/schedstat is its main thread's alone): nanoseconds on a CPU, and times put on one.
inline void ThreadStatistics(pid_t pid, double& on_cpu_ns, double& runs) {
  on_cpu_ns = runs = 0;
  std::error_code gone;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& task : std::filesystem::directory_iterator(tasks, gone)) {
    std::ifstream in(task.path() / "schedstat");
    double ns = 0, waiting = 0, n = 0;
    in >> ns >> waiting >> n;
    on_cpu_ns += ns;
    runs += n;
  }
}

// CPU time the process's threads have used, in seconds.
inline double CpuSeconds(pid_t pid) {
  double ns = 0, runs = 0;
  ThreadStatistics(pid, ns, runs);
  return ns * 1e-9;
}

// Times the process's thread of this name (as /proc/PID/task/TID/comm gives it) has been put on
// a CPU: its wake-ups.
inline double ThreadWakeUps(pid_t pid, const std::string& name) {
  std::error_code gone;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& task : std::filesystem::directory_iterator(tasks, gone)) {
    std::string comm;
    std::getline(std::ifstream(task.path() / "comm"), comm);
    if (comm != name) continue;
    std::ifstream in(task.path() / "schedstat");
    double ns = 0, waiting = 0, runs = 0;
    in >> ns >> waiting >> runs;
    return runs;
  }
  return 0;
}

// Times the process's threads have been put on a CPU: its wake-ups.
inline double WakeUps(pid_t pid) {
  double ns = 0, runs = 0;
  ThreadStatistics(pid, ns, runs);
  return runs;
}

}  // namespace bench
