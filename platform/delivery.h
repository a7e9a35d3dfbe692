// Reports delivered into a folder (veqapp --deliver DIR): on a machine that many applicants
// share, every completed report gets a new name of its own in the group's folder, and none
// replaces another.
//
// The report is written to a file without a name in the folder (O_TMPFILE; where the file system
// has none, a hidden temporary file) and linked into place under its name only when complete, so
// the folder never holds a part of a report, whatever ends the run. The name is made by the
// program, never by the applicant: the time (UTC), the position and the handle that the code
// which made the file hands down, each cut down to letters, digits and dashes, a random suffix
// and the kind of file (.app, .zip). The bytes delivered are never read here. A new file is
// readable by its owner and group only (0640), or as the folder's default ACL says.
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

// What a delivery is named by: the position and the handle, each already a SafeNamePart, and
// the kind of file (".app", ".zip"). Characters alone, without padding, as the machine's records
// that hold it are compared byte for byte.
struct DeliveryLabel {
  char Position[kDeliveryPartSize + 1] = "none";
  char Handle[kDeliveryPartSize + 1] = "none";
  char Extension[8] = ".app";
};

// The label of a delivery of position and handle (any text: cut down here) as a file of this kind.
DeliveryLabel LabelDelivery(std::string_view position, std::string_view handle,
                            const char* extension);

// The name of a delivery made at when (UTC) with this suffix:
// 20260615T143000Z-ANSi-Artist-Pixel-Moth-k3x9q2ab.app.
void DeliveryName(const DeliveryLabel& label, std::time_t when, const char* suffix, char* out,
                  size_t size);

// A delivery in steps, for what arrives in pieces: a new file in the folder without a name (or
// a hidden temporary one, named in the machine's record for the signal handlers, which
// DiscardUnfinishedFile removes), its descriptor or -1 with errno set; the bytes written to it
// (WriteDelivery: size bytes at offset at, 0 or the errno) and flushed by the caller; then
// LinkDelivery puts it into place under a new name, never replacing a file there (0, the name in
// name; or the errno); EndDelivery closes it and removes the hidden name, linked or not.
int OpenDelivery(const char* folder);
int WriteDelivery(int fd, const uint8_t* data, size_t size, uint64_t at);
int LinkDelivery(int fd, const char* folder, const DeliveryLabel& label, char* name, size_t size);
void EndDelivery(int fd);

// Delivers the whole text into the folder in those steps, flushed to disk before it is linked.
detail::StoreResult DeliverText(const char* folder, const DeliveryLabel& label, const uint8_t* text,
                                size_t length);

}  // namespace pc
