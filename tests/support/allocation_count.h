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

// The counter's file: two 64-bit counts.
struct AllocationRecord {
  uint64_t Count;  // allocations made
  uint64_t Bytes;  // bytes asked for by them
};

class AllocationCount {
 public:
  // The counter library to preload, as the build placed it.
  explicit AllocationCount(const std::string& library_path);
  ~AllocationCount();
  AllocationCount(const AllocationCount&) = delete;
  AllocationCount& operator=(const AllocationCount&) = delete;

  bool Ok() const { return record_ != nullptr; }
  // The variables to give the program: LD_PRELOAD and the counter's file.
  std::vector<std::pair<std::string, std::string>> Environment() const;
  uint64_t Count() const;
  uint64_t Bytes() const;

 private:
  std::string library_, path_;
  AllocationRecord* record_ = nullptr;
};

}  // namespace veq_test
