// The check of a received application: a zip file holding exactly one VEQ.APP at its root,
// which the report's own code reads as one of its reports, and the applicant's works, each a
// plain file under a plain name, within bounds of count, size and expansion that keep a zip
// bomb out. Every entry is read through to its end, so that its checksum is checked too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace receiver {

// What a report says of itself, from the code that writes reports: the position's name and the
// handle (pointing into text), or false where text is no report of the program's.
using ReportReader = bool (*)(std::string_view text, std::string_view& position,
                              std::string_view& handle);

// Bounds of a received zip, from the receiver's size limit.
inline constexpr size_t kMaxEntries = 64;             // VEQ.APP and 63 works
inline constexpr uint64_t kExpansionFactor = 4;       // all entries: 4 x the size limit
inline constexpr uint64_t kMaxRatio = 100;            // one entry: 100 x its compressed size,
inline constexpr uint64_t kRatioFreeSize = 1u << 20;  // for an entry of more than 1 MiB

struct ZipVerdict {
  bool Good;
  const char* Reason;                 // why not, one line without a path; "" when good
  std::string_view Position, Handle;  // the report's, when good (valid until the next check)
};

// Checks the zip file open at fd (read from its start; the descriptor stays open) whose body
// was at most limit bytes.
ZipVerdict CheckZip(int fd, uint64_t limit, ReportReader read_report);

}  // namespace receiver
