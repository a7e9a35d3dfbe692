/*
 * Maps a temporary file shared, so that the counter preloaded into another process, which finds
 * the file through the environment built here, adds to the same memory the getters read. The
 * object must outlive the program's start, as its destructor removes the file.
 */
#include "tests/support/allocation_count.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

namespace veq_test {

AllocationCount::AllocationCount(const std::string& library_path, bool sites)
    : library_(library_path), sites_(sites) {
  char pattern[] = "/tmp/veq-allocations-XXXXXX";
  int fd = mkstemp(pattern);
  if (fd < 0) return;
  // Kept before sizing and mapping, so that the destructor removes the file even if those fail.
  path_ = pattern;
  // Extending the empty file zeroes the counts and backs the mapping; touching it would otherwise
  // raise SIGBUS.
  if (ftruncate(fd, sizeof(AllocationRecord)) == 0) {
    void* shared =
        mmap(nullptr, sizeof(AllocationRecord), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (shared != MAP_FAILED) record_ = static_cast<AllocationRecord*>(shared);
  }
  // The mapping stays valid without the descriptor.
  close(fd);
}

AllocationCount::~AllocationCount() {
  if (record_) munmap(record_, sizeof(AllocationRecord));
  if (!path_.empty()) unlink(path_.c_str());
}

std::vector<std::pair<std::string, std::string>> AllocationCount::Environment() const {
  // If mkstemp failed, path_ is empty, which the counter treats like an unset variable.
  std::vector<std::pair<std::string, std::string>> variables = {{"LD_PRELOAD", library_},
                                                                {kAllocationCountVariable, path_}};
  if (sites_) variables.emplace_back(kAllocationSitesVariable, "1");
  return variables;
}

std::vector<std::string> AllocationCount::EnvironmentLines() const {
  std::vector<std::string> lines;
  for (const auto& [name, value] : Environment()) lines.push_back(name + "=" + value);
  return lines;
}

// Also 0 when the mapping failed; Ok() tells the two apart.
uint64_t AllocationCount::Count() const {
  return record_ ? __atomic_load_n(&record_->Count, __ATOMIC_ACQUIRE) : 0;
}

uint64_t AllocationCount::Bytes() const {
  return record_ ? __atomic_load_n(&record_->Bytes, __ATOMIC_ACQUIRE) : 0;
}

uint64_t AllocationCount::ByProgram() const {
  return record_ ? __atomic_load_n(&record_->ByProgram, __ATOMIC_ACQUIRE) : 0;
}

}  // namespace veq_test
