// Where a text file's whole text goes when it is closed, safely in shared and odd folders.
//
// - Beside the target in a file without a name (private while it is written; a temporary file
//   whose name the signal handlers know where the file system has no such files), flushed to
//   disk, then linked under a hidden name and renamed over the target at once: an old report
//   stays whole until the new one replaces it, and even SIGKILL leaves nothing named behind but
//   in the span of those two calls. A link named like the target is replaced, never written
//   through.
// - Where no temporary file can be made (a folder the user may not write in), a writable old
//   report with no other name is rewritten in place: only after checking that the whole text
//   fits (the file-size limit, the space on the disk), and with its old bytes kept, so that a
//   write that fails all the same puts them back.
// - Refused (access denied): an old report that no one may write (read-only), and, in a shared
//   folder with the sticky bit, another user's report, whoever runs the program.
// - A replaced report keeps its read and write permissions, never more: no execute, set-ID or
//   sticky bits, and never those of a link's target.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

namespace pc::detail {

struct StoreResult {
  int Error;          // 0, or the errno of the failure
  const char* Doing;  // what failed: "cannot create", "cannot write", "cannot replace"
};

StoreResult StoreText(const char* path, const uint8_t* text, size_t length);

// Writes the whole of data into fd from offset at, through interruptions and short writes: 0,
// or the errno of the failure (ENOSPC where the file system took nothing).
int WriteAt(int fd, const uint8_t* data, size_t size, off_t at);
// Writes the whole text from the file's start and flushes it to disk: 0, or the errno.
int WriteAndSync(int fd, const uint8_t* text, size_t length);

// Links the file without a name fd (O_TMPFILE) as name in the folder dir (or AT_FDCWD): 0, or the
// errno of the failure (EEXIST where the name is taken: never replaced).
int LinkNameless(int fd, int dir, const char* name);

// Writes the text to a new file only the user may read, in the home folder or else the
// temporary folder, named name (the file's own, VEQ.APP say) where no such file is there, else
// with six random characters before its extension (VEQ-XXXXXX.APP); nothing is overwritten. The
// path goes to kept; false (kept empty) when no such file could be written.
bool KeepText(const char* name, const uint8_t* text, size_t length, char* kept, size_t kept_size);

}  // namespace pc::detail
