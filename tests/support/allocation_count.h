// Reading the allocation counter (allocation_counter.cpp) that a test preloads into a program:
// the test makes the counter's file, starts the program with the environment this gives, and
// reads the count at the moments it wants to compare.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace veq_test {

inline constexpr const char* kAllocationCountVariable = "VEQ_ALLOCATION_COUNT";
// Set (to anything): the counter also tells which allocations the program's own code made.
inline constexpr const char* kAllocationSitesVariable = "VEQ_ALLOCATION_SITES";

// The counter's file: three 64-bit counts and the process that counts into them.
struct AllocationRecord {
  uint64_t Count;  // allocations made
  uint64_t Bytes;  // bytes asked for by them
  // Of them, those whose first caller outside the C and C++ run-times is the program's own
  // executable: the system's and its host's, apart from the libraries' they call (SDL, X).
  // Counted only when the sites are asked for, from the program's start.
  uint64_t ByProgram;
  // The process that claimed the record, the first to map it (0 until then); no other counts.
  uint64_t Owner;
};

class AllocationCount {
 public:
  // The counter library to preload, as the build placed it; with sites, it tells the program's
  // own allocations apart (walking the caller's stack at every allocation).
  explicit AllocationCount(const std::string& library_path, bool sites = false);
  ~AllocationCount();
  AllocationCount(const AllocationCount&) = delete;
  AllocationCount& operator=(const AllocationCount&) = delete;

  bool Ok() const { return record_ != nullptr; }
  // The variables to give the program: LD_PRELOAD and the counter's file.
  std::vector<std::pair<std::string, std::string>> Environment() const;
  // The same as NAME=VALUE lines.
  std::vector<std::string> EnvironmentLines() const;
  uint64_t Count() const;
  uint64_t Bytes() const;
  uint64_t ByProgram() const;

 private:
  std::string library_, path_;
  bool sites_;
  AllocationRecord* record_ = nullptr;
};

}  // namespace veq_test
