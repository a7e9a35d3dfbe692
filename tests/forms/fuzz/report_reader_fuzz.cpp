// libFuzzer target: any bytes read as a received report. The reader never reads outside the
// text, and what it takes for a report names a position and a handle within it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "forms/application_record.h"
#include "forms/report.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  ReportFacts facts;
  if (ReadReport(text, facts)) {
    if (facts.Position < PositionAnsiArtist || facts.Position >= PositionQuit) std::abort();
    if (facts.Handle.data() < text.data() ||
        facts.Handle.data() + facts.Handle.size() > text.data() + text.size())
      std::abort();
  }
  return 0;
}
