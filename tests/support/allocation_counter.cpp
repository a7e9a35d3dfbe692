// An allocation counter to preload into a program (LD_PRELOAD): every malloc, calloc, realloc
// and aligned allocation, and so every operator new, adds one to a counter that lives in the
// file named by VEQ_ALLOCATION_COUNT. The test maps the same file and reads the count while the
// program runs and after it has ended. Without the variable the counter is kept in memory only.
#include <fcntl.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include "tests/support/allocation_count.h"

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
}

namespace {

veq_test::AllocationRecord g_local;
veq_test::AllocationRecord* g_record = &g_local;

void Count(size_t size) {
  __atomic_fetch_add(&g_record->Count, 1, __ATOMIC_RELAXED);
  __atomic_fetch_add(&g_record->Bytes, size, __ATOMIC_RELAXED);
}

// Runs before the program's own start: what the loader allocated so far is carried over.
__attribute__((constructor)) void MapRecord() {
  const char* path = getenv(veq_test::kAllocationCountVariable);
  if (!path || !*path) return;
  int fd = open(path, O_RDWR);
  if (fd < 0) return;
  void* shared =
      mmap(nullptr, sizeof(veq_test::AllocationRecord), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  close(fd);
  if (shared == MAP_FAILED) return;
  auto* record = static_cast<veq_test::AllocationRecord*>(shared);
  record->Count = g_local.Count;
  record->Bytes = g_local.Bytes;
  __atomic_store_n(&g_record, record, __ATOMIC_RELEASE);
}

}  // namespace

extern "C" {

void* malloc(size_t size) {
  Count(size);
  return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) {
  Count(count * size);
  return __libc_calloc(count, size);
}

void* realloc(void* block, size_t size) {
  Count(size);
  return __libc_realloc(block, size);
}

void* memalign(size_t alignment, size_t size) {
  Count(size);
  return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size) {
  Count(size);
  return __libc_memalign(alignment, size);
}

int posix_memalign(void** out, size_t alignment, size_t size) {
  Count(size);
  void* block = __libc_memalign(alignment, size);
  if (!block) return 12;  // ENOMEM
  *out = block;
  return 0;
}

void* valloc(size_t size) {
  Count(size);
  return __libc_memalign(static_cast<size_t>(sysconf(_SC_PAGESIZE)), size);
}

}  // extern "C"
