// Reports delivered into a folder (veqapp --deliver DIR): on a machine that many applicants
// share, every completed report gets a new name of its own in the group's folder, and none
// replaces another.
//
// The report is written to a file without a name in the folder (O_TMPFILE; where the file system
// has none, a hidden temporary file) and linked into place under its name only when complete, so
// the folder never holds a part of a report, whatever ends the run. The name is made by the
// program, never by the applicant: the time (UTC), the position and the handle as the report's
// first and fifth lines give them, each cut down to letters, digits and dashes, and a random
// suffix. A new file is readable by its owner and group only (0640), or as the folder's default
// ACL says.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string_view>

#include "platform/file_store.h"

namespace pc {

// The longest part a name takes from the report (the position, the handle).
inline constexpr size_t kDeliveryPartSize = 32;
// The longest name, its final zero included.
inline constexpr size_t kDeliveryNameSize = 96;

// Letters and digits of text (ASCII) kept, every run of anything else one dash, no dash at the
// start or the end, at most kDeliveryPartSize characters; "none" when nothing is left.
size_t SafeNamePart(std::string_view text, char* out, size_t size);

// The name of a report delivered at when (UTC) with this suffix:
// 20260615T143000Z-ANSi-Artist-Pixel-Moth-k3x9q2ab.app. The position and the handle come from
// the report's text (its first and fifth lines).
void DeliveryName(std::string_view report, std::time_t when, const char* suffix, char* out,
                  size_t size);

// Delivers the whole report into the folder under a new name, never replacing a file there:
// written to a file without a name (or a hidden temporary one, named in the machine's record
// for the signal handlers), flushed to disk, then linked into place.
detail::StoreResult DeliverText(const char* folder, const uint8_t* text, size_t length);

}  // namespace pc
