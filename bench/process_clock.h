// The clocks the benchmarks of real programs read: wall time, and the CPU time a process of
// theirs has used.
#pragma once

#include <sys/types.h>
#include <time.h>

#include <fstream>
#include <string>

namespace bench {

inline double NowSeconds() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// CPU time the process has used, in seconds (scheduler statistics: nanoseconds on a CPU).
inline double CpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
  double ns = 0;
  in >> ns;
  return ns * 1e-9;
}

}  // namespace bench
