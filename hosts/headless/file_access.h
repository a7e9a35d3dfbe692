// For tests of file failures: while one of these lives, the process does not override file
// permissions even when it runs as root (its effective CAP_DAC_OVERRIDE and
// CAP_DAC_READ_SEARCH are dropped, and given back afterwards).
#pragma once

namespace headless {

class WithoutFileOverride {
 public:
  WithoutFileOverride();
  ~WithoutFileOverride();
  WithoutFileOverride(const WithoutFileOverride&) = delete;
  WithoutFileOverride& operator=(const WithoutFileOverride&) = delete;

 private:
  unsigned saved_effective_ = 0;
  bool changed_ = false;
};

}  // namespace headless
