// An allocation counter to preload into a program (LD_PRELOAD): every malloc, calloc, realloc
// and aligned allocation, and so every operator new, adds one to a counter that lives in the
// file named by VEQ_ALLOCATION_COUNT. The test maps the same file and reads the count while the
// program runs and after it has ended. Without the variable the counter is kept in memory only.
// With VEQ_ALLOCATION_SITES set, each allocation's callers are walked, and one whose first
// caller outside the C and C++ run-times is in the program's own executable (the system and
// its host, linked into it) is counted apart from those of the libraries it uses.
//
// Only the process it was preloaded into counts: the first to map the file claims it, a child
// made by fork stops counting and lets go of the record, and the counter takes itself and its
// variables out of the environment, so that a program the process starts (a D-Bus daemon that
// a library launches) runs without it.
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/auxv.h>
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
bool g_sites = false;
void* g_program_base = nullptr;  // where the program's executable is mapped
void* g_counter_base = nullptr;  // and this counter
// Set while this thread walks its stack: what the walk itself allocates is not walked again.
__thread bool t_walking __attribute__((tls_model("initial-exec"))) = false;

bool Starts(const char* name, const char* prefix) {
  return strncmp(name, prefix, strlen(prefix)) == 0;
}

const char* BaseName(const char* path) {
  const char* slash = strrchr(path, '/');
  return slash ? slash + 1 : path;
}

// The first caller outside this counter and the C and C++ run-times is the program's own code.
bool ByTheProgram() {
  void* frames[32];
  const int n = backtrace(frames, 32);
  for (int i = 1; i < n; ++i) {
    Dl_info info{};
    if (!dladdr(frames[i], &info)) return false;
    if (info.dli_fbase == g_counter_base) continue;
    // The pieces of the C++ run-time linked into the program are the run-time's (other
    // libraries' calls to them may land there too).
    const char* symbol = info.dli_sname ? info.dli_sname : "";
    if (info.dli_fbase == g_program_base) {
      if (Starts(symbol, "_ZNSt") || Starts(symbol, "_ZNKSt") || Starts(symbol, "_ZSt")) continue;
      return true;
    }
    const char* name = BaseName(info.dli_fname ? info.dli_fname : "");
    if (!Starts(name, "libc.so") && !Starts(name, "libstdc++.so") && !Starts(name, "libgcc_s.so") &&
        !Starts(name, "libm.so") && !Starts(name, "ld-linux"))
      return false;
  }
  return false;
}

void Count(size_t size) {
  bool by_program = false;
  if (__atomic_load_n(&g_sites, __ATOMIC_ACQUIRE) && !t_walking) {
    t_walking = true;
    by_program = ByTheProgram();
    t_walking = false;
  }
  veq_test::AllocationRecord* record = __atomic_load_n(&g_record, __ATOMIC_ACQUIRE);
  __atomic_fetch_add(&record->Count, 1, __ATOMIC_RELAXED);
  __atomic_fetch_add(&record->Bytes, size, __ATOMIC_RELAXED);
  if (by_program) __atomic_fetch_add(&record->ByProgram, 1, __ATOMIC_RELAXED);
}

// A child of the counted process counts in its own memory only, and lets go of the record.
void AfterFork() {
  veq_test::AllocationRecord* shared = g_record;
  __atomic_store_n(&g_sites, false, __ATOMIC_RELEASE);
  __atomic_store_n(&g_record, &g_local, __ATOMIC_RELEASE);
  if (shared != &g_local) munmap(shared, sizeof *shared);
}

// Takes this library's own entry out of LD_PRELOAD (entries apart by spaces or colons), and the
// counter's variables out of the environment.
void LeaveEnvironment() {
  unsetenv(veq_test::kAllocationCountVariable);
  unsetenv(veq_test::kAllocationSitesVariable);
  Dl_info info{};
  const char* preload = getenv("LD_PRELOAD");
  if (!preload || !dladdr(reinterpret_cast<void*>(&LeaveEnvironment), &info) || !info.dli_fname)
    return;
  char rest[4096] = "";
  size_t used = 0;
  for (const char* at = preload; *at;) {
    const size_t length = strcspn(at, " :");
    const bool mine = strlen(info.dli_fname) == length && strncmp(at, info.dli_fname, length) == 0;
    if (!mine && length > 0 && used + length + 2 < sizeof rest) {
      if (used) rest[used++] = ' ';
      memcpy(rest + used, at, length);
      used += length;
      rest[used] = 0;
    }
    at += length;
    at += strspn(at, " :");
  }
  if (used)
    setenv("LD_PRELOAD", rest, 1);
  else
    unsetenv("LD_PRELOAD");
}

// Runs before the program's own start: what the loader allocated so far is carried over.
__attribute__((constructor)) void MapRecord() {
  const char* path = getenv(veq_test::kAllocationCountVariable);
  const int fd = path && *path ? open(path, O_RDWR) : -1;
  const char* sites = getenv(veq_test::kAllocationSitesVariable);
  const bool walk = sites && *sites;
  LeaveEnvironment();
  if (fd < 0) return;
  void* shared =
      mmap(nullptr, sizeof(veq_test::AllocationRecord), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  close(fd);
  if (shared == MAP_FAILED) return;
  auto* record = static_cast<veq_test::AllocationRecord*>(shared);
  // Another process has the record already: this one counts nothing there.
  uint64_t none = 0;
  if (!__atomic_compare_exchange_n(&record->Owner, &none, static_cast<uint64_t>(getpid()), false,
                                   __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) {
    munmap(shared, sizeof *record);
    return;
  }
  pthread_atfork(nullptr, nullptr, AfterFork);
  record->Count = g_local.Count;
  record->Bytes = g_local.Bytes;
  record->ByProgram = 0;
  __atomic_store_n(&g_record, record, __ATOMIC_RELEASE);
  if (walk) {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(getauxval(AT_PHDR)), &info)) g_program_base = info.dli_fbase;
    if (dladdr(reinterpret_cast<void*>(&MapRecord), &info)) g_counter_base = info.dli_fbase;
    // The first walk loads the unwinder, which allocates: done here, before it is needed.
    void* frames[4];
    t_walking = true;
    backtrace(frames, 4);
    t_walking = false;
    __atomic_store_n(&g_sites, true, __ATOMIC_RELEASE);
  }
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
