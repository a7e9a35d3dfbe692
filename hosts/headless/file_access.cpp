/*
 * Takes the two file-override capabilities out of the effective set and puts the saved set back on
 * destruction; the pid 0 in each header means the calling thread.
 */
#include "hosts/headless/file_access.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace headless {
namespace {

constexpr unsigned kOverrideCaps = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

bool GetCaps(__user_cap_data_struct (&data)[2]) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return syscall(SYS_capget, &header, data) == 0;
}

bool SetCaps(__user_cap_data_struct (&data)[2]) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return syscall(SYS_capset, &header, data) == 0;
}

}  // namespace

WithoutFileOverride::WithoutFileOverride() {
  __user_cap_data_struct data[2] = {};
  if (!GetCaps(data)) return;
  saved_effective_ = data[0].effective;
  if ((data[0].effective & kOverrideCaps) == 0) return;
  // Both capabilities lie in the first word. The permitted set stays as it is, which lets the
  // destructor raise them again.
  data[0].effective &= ~kOverrideCaps;
  changed_ = SetCaps(data);
}

WithoutFileOverride::~WithoutFileOverride() {
  if (!changed_) return;
  __user_cap_data_struct data[2] = {};
  if (!GetCaps(data)) return;
  data[0].effective = saved_effective_;
  SetCaps(data);
}

}  // namespace headless
