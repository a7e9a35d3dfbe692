// Reports delivered into a folder: written without a name, linked into place under a name of
// the program's own making, never over another file.
#include "platform/delivery.h"

#include <fcntl.h>
#include <sys/stat.h>
#if !defined(__EMSCRIPTEN__)  // the web page delivers no reports: it has neither
#include <sys/random.h>
#include <sys/xattr.h>
#endif
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/file_store.h"
#include "platform/machine_state.h"

namespace pc {
namespace {

constexpr mode_t kReportMode = 0640;
constexpr int kNameAttempts = 64;
constexpr size_t kSuffixSize = 9;  // eight characters and the zero

bool IsSafe(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool KernelRandom(uint64_t& bits) {
#if defined(__EMSCRIPTEN__)
  (void)bits;
  return false;
#else
  return getrandom(&bits, sizeof bits, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof bits);
#endif
}

// Eight characters of a to z and 2 to 7 from the kernel's random numbers; where it has none to
// give at once, from the clock and the process, which the retries after a clash make enough.
void RandomSuffix(char (&out)[kSuffixSize]) {
  static const char kDigits[] = "abcdefghijklmnopqrstuvwxyz234567";
  uint64_t bits = 0;
  if (!KernelRandom(bits)) {
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    static uint64_t counter = 0;
    bits = (static_cast<uint64_t>(ts.tv_nsec) << 20) ^ static_cast<uint64_t>(ts.tv_sec) ^
           (static_cast<uint64_t>(getpid()) << 40) ^ (++counter * 0x9E3779B97F4A7C15u);
  }
  for (size_t i = 0; i + 1 < kSuffixSize; ++i, bits >>= 5) out[i] = kDigits[bits & 31];
  out[kSuffixSize - 1] = 0;
}

bool HasDefaultAcl(const char* folder) {
#if defined(__EMSCRIPTEN__)
  (void)folder;
  return false;
#else
  return getxattr(folder, "system.posix_acl_default", nullptr, 0) > 0;
#endif
}

// A new report is readable by the group: 0640 whatever the umask, unless the folder's default
// ACL gave it its permissions (which a chmod would override).
void SetMode(int fd, const char* folder) {
  if (!HasDefaultAcl(folder)) fchmod(fd, kReportMode);
}

}  // namespace

size_t SafeNamePart(std::string_view text, char* out, size_t size) {
  const size_t limit = std::min(size - 1, kDeliveryPartSize);
  size_t n = 0;
  bool dash = false;
  for (char c : text) {
    if (n == limit) break;
    if (!IsSafe(c)) {
      dash = n > 0;
      continue;
    }
    if (dash) {
      if (n + 2 > limit) break;  // no room for the dash and what follows it
      out[n++] = '-';
      dash = false;
    }
    out[n++] = c;
  }
  if (n == 0) n = static_cast<size_t>(std::snprintf(out, size, "none"));
  out[n] = 0;
  return n;
}

DeliveryLabel LabelDelivery(std::string_view position, std::string_view handle,
                            const char* extension) {
  DeliveryLabel label;
  SafeNamePart(position, label.Position, sizeof label.Position);
  SafeNamePart(handle, label.Handle, sizeof label.Handle);
  std::snprintf(label.Extension, sizeof label.Extension, "%s", extension);
  return label;
}

void DeliveryName(const DeliveryLabel& label, std::time_t when, const char* suffix, char* out,
                  size_t size) {
  std::tm utc{};
  gmtime_r(&when, &utc);
  std::snprintf(out, size, "%04d%02d%02dT%02d%02d%02dZ-%s-%s-%s%s", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, label.Position,
                label.Handle, suffix, label.Extension);
}

// Without a name where the file system has such files; else a hidden one, its path in the
// machine's record.
int OpenDelivery(const char* folder) {
  char* temp_name = detail::M().File.TempName;
  int fd = open(folder, O_TMPFILE | O_RDWR | O_CLOEXEC, kReportMode);
  if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR)) {
    for (int attempt = 0; attempt < kNameAttempts && fd < 0; ++attempt) {
      char suffix[kSuffixSize];
      RandomSuffix(suffix);
      std::snprintf(temp_name, sizeof detail::M().File.TempName, "%s/.veqapp-%s", folder, suffix);
      fd = open(temp_name, O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, kReportMode);
      if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) temp_name[0] = 0;
  }
  if (fd >= 0) SetMode(fd, folder);
  return fd;
}

int WriteDelivery(int fd, const uint8_t* data, size_t size, uint64_t at) {
  return detail::WriteAt(fd, data, size, static_cast<off_t>(at));
}

// Another name after a clash.
int LinkDelivery(int fd, const char* folder, const DeliveryLabel& label, char* name, size_t size) {
  const char* temp_name = detail::M().File.TempName;
  int dir = open(folder, O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return errno;
  int error = EEXIST;
  for (int attempt = 0; attempt < kNameAttempts && error == EEXIST; ++attempt) {
    char suffix[kSuffixSize];
    RandomSuffix(suffix);
    DeliveryName(label, std::time(nullptr), suffix, name, size);
    // link(2) never replaces a file: a name that is taken fails, and another is tried.
    if (temp_name[0])
      error = linkat(AT_FDCWD, temp_name, dir, name, 0) == 0 ? 0 : errno;
    else
      error = detail::LinkNameless(fd, dir, name);
  }
  close(dir);
  return error;
}

void EndDelivery(int fd) {
  close(fd);
  // The hidden temporary file goes, linked or not; a file without a name goes with its close.
  char* temp_name = detail::M().File.TempName;
  if (temp_name[0]) unlink(temp_name);
  temp_name[0] = 0;
}

detail::StoreResult DeliverText(const char* folder, const DeliveryLabel& label, const uint8_t* text,
                                size_t length) {
  const int fd = OpenDelivery(folder);
  if (fd < 0) return {errno, "cannot create"};
  detail::StoreResult result{detail::WriteAndSync(fd, text, length), "cannot write"};
  char name[kDeliveryNameSize];
  if (result.Error == 0)
    result = {LinkDelivery(fd, folder, label, name, sizeof name), "cannot deliver"};
  EndDelivery(fd);
  return result;
}

}  // namespace pc
