#include "platform/file_store.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/machine_state.h"

namespace pc::detail {
namespace {

// Signals held back while a file changes in a way that must not be cut in two: a handler that
// ends the program then finds either no temporary file or one whose name it knows, and an old
// report either as it was or whole and new.
class HeldSignals {
 public:
  HeldSignals() {
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &saved_);
  }
  ~HeldSignals() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

 private:
  sigset_t saved_;
};

// The folder of path, with its final slash ("" for the current folder).
int FolderLength(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? static_cast<int>(slash - path + 1) : 0;
}

// In a folder with the sticky bit (such as /tmp) another user's file is theirs: its name is
// not ours to take over, whether by a rename or by writing into it.
bool SomeoneElses(const char* path, const struct stat& old) {
  char folder[kFilePathSize] = ".";
  if (int n = FolderLength(path)) std::snprintf(folder, sizeof folder, "%.*s", n, path);
  struct stat d;
  return stat(folder, &d) == 0 && (d.st_mode & S_ISVTX) && old.st_uid != geteuid();
}

// The temporary file's name goes into the machine's record before the file exists and leaves
// it once the file is gone, with signals held, so that a handler can always remove it.
int CreateTemporary(const char* path, int& error) {
  char name[sizeof M().File.TempName];
  const int folder = FolderLength(path);
  std::snprintf(name, sizeof name, "%.*s.%s.XXXXXX", folder, path, path + folder);
  HeldSignals held;
  int fd = mkstemp(name);  // private: mode 0600
  error = fd < 0 ? errno : 0;
  if (fd >= 0) std::memcpy(M().File.TempName, name, sizeof name);
  return fd;
}

void ForgetTemporary(bool remove) {
  HeldSignals held;
  if (remove) unlink(M().File.TempName);
  M().File.TempName[0] = 0;
}

// A file without a name beside the target, private while it is written: its descriptor, or -1
// with errno set (EOPNOTSUPP or EISDIR where the file system or the kernel has no such files).
int OpenNameless(const char* path) {
  char folder[kFilePathSize] = ".";
  if (int n = FolderLength(path)) std::snprintf(folder, sizeof folder, "%.*s", n, path);
  return open(folder, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
}

// The whole file without a name put in place: linked beside the target under a hidden name of
// this process's (in the machine's record, for the handlers) and renamed over it, signals held
// in between, so that only a SIGKILL between the two calls leaves the hidden name behind.
StoreResult PlaceNameless(int fd, const char* path) {
  HeldSignals held;
  char* name = M().File.TempName;
  const int folder = FolderLength(path);
  int error = EEXIST;
  for (int attempt = 0; attempt < 16 && error == EEXIST; ++attempt) {
    std::snprintf(name, sizeof M().File.TempName, "%.*s.%s.%d-%d", folder, path, path + folder,
                  static_cast<int>(getpid()), attempt);
    error = LinkNameless(fd, AT_FDCWD, name);
  }
  if (error) {
    name[0] = 0;
    return {error, "cannot create"};
  }
  if (rename(name, path) != 0) {
    error = errno;
    ForgetTemporary(true);
    return {error, "cannot replace"};
  }
  ForgetTemporary(false);
  return {0, ""};
}

// Error -1 when no file can be made beside the target (create_error says why).
StoreResult ReplaceByRename(const char* path, const uint8_t* text, size_t length, mode_t mode,
                            int& create_error) {
  int fd = OpenNameless(path);
  if (fd >= 0) {
    int error = WriteAndSync(fd, text, length);
    if (!error && fchmod(fd, mode) != 0) error = errno;
    const StoreResult placed = error ? StoreResult{error, "cannot write"} : PlaceNameless(fd, path);
    close(fd);
    return placed;
  }
  if (errno != EOPNOTSUPP && errno != EISDIR) {
    create_error = errno;
    return {-1, "cannot create"};
  }
  // No files without a name here: a private temporary one whose name the handlers know.
  fd = CreateTemporary(path, create_error);
  if (fd < 0) return {-1, "cannot create"};
  int error = WriteAndSync(fd, text, length);
  if (!error && fchmod(fd, mode) != 0) error = errno;
  if (close(fd) != 0 && !error) error = errno;
  if (error) {
    ForgetTemporary(true);
    return {error, "cannot write"};
  }
  HeldSignals held;
  if (rename(M().File.TempName, path) != 0) {
    error = errno;
    ForgetTemporary(true);
    return {error, "cannot replace"};
  }
  ForgetTemporary(false);
  return {0, ""};
}

// Whether the text can be written at all: the file-size limit and the room on the disk, which is
// taken now (beyond the old end, the file's length unchanged).
int Fits(int fd, size_t length) {
  struct rlimit limit;
  if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      length > limit.rlim_cur)
    return EFBIG;
#ifdef __linux__
  if (fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(length)) != 0 &&
      (errno == ENOSPC || errno == EDQUOT))
    return errno;
#else
  (void)fd;
#endif
  return 0;
}

// The old file's bytes that the new text covers, kept to put back.
uint8_t g_saved[kTextFileCapacity];

// Rewrites the old report in place; Error -1 when it cannot even be opened for that.
StoreResult RewriteInPlace(const char* path, const struct stat& old, const uint8_t* text,
                           size_t length) {
  if (old.st_nlink != 1) return {EACCES, "cannot create"};  // another name would change too
  int fd = open(path, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {-1, "cannot create"};
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_ino != old.st_ino ||
      st.st_dev != old.st_dev || st.st_nlink != 1) {
    close(fd);
    return {EACCES, "cannot create"};
  }
  const size_t keep = std::min(length, static_cast<size_t>(st.st_size));
  int error = Fits(fd, length);
  if (!error && pread(fd, g_saved, keep, 0) != static_cast<ssize_t>(keep)) error = EIO;
  if (error) {
    close(fd);
    return {error, "cannot write"};
  }
  {
    // The old end is cut off last, once the new text is on the disk: until then the old
    // report can be put back whole.
    HeldSignals held;
    error = WriteAndSync(fd, text, length);
    if (error) {
      WriteAt(fd, g_saved, keep, 0);
      if (ftruncate(fd, st.st_size) == 0) fsync(fd);
    } else if (length < static_cast<size_t>(st.st_size)) {
      if (ftruncate(fd, static_cast<off_t>(length)) != 0 || fsync(fd) != 0) error = errno;
    }
  }
  close(fd);
  return {error, "cannot write"};
}

}  // namespace

int WriteAt(int fd, const uint8_t* data, size_t size, off_t at) {
  while (size > 0) {
    ssize_t n = pwrite(fd, data, size, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : ENOSPC;
    data += n;
    size -= static_cast<size_t>(n);
    at += n;
  }
  return 0;
}

int WriteAndSync(int fd, const uint8_t* text, size_t length) {
  if (int error = WriteAt(fd, text, length, 0)) return error;
  return fsync(fd) == 0 ? 0 : errno;
}

int LinkNameless(int fd, int dir, const char* name) {
  char from[40];
  std::snprintf(from, sizeof from, "/proc/self/fd/%d", fd);
  int linked = linkat(AT_FDCWD, from, dir, name, AT_SYMLINK_FOLLOW);
  // Without /proc, only a privileged process can link a file that has no name.
  if (linked != 0 && errno == ENOENT) linked = linkat(fd, "", dir, name, AT_EMPTY_PATH);
  return linked == 0 ? 0 : errno;
}

StoreResult StoreText(const char* path, const uint8_t* text, size_t length) {
  struct stat old;
  const bool exists = lstat(path, &old) == 0;  // a link is looked at, not followed
  const bool regular = exists && S_ISREG(old.st_mode);
  // No write permission for anyone: read-only, and refused as DOS refuses to create over a
  // read-only file, whoever runs the program.
  if (regular && ((old.st_mode & 0222) == 0 || SomeoneElses(path, old)))
    return {EACCES, "cannot create"};
  mode_t mask = umask(0);
  umask(mask);
  const mode_t mode = regular ? old.st_mode & 0666 : 0666 & ~mask;
  int create_error = 0;
  StoreResult done = ReplaceByRename(path, text, length, mode, create_error);
  if (done.Error != -1) return done;
  if (regular) {
    done = RewriteInPlace(path, old, text, length);
    if (done.Error != -1) return done;
  }
  return {create_error, "cannot create"};
}

bool KeepText(const char* name, const uint8_t* text, size_t length, char* kept, size_t kept_size) {
  const char* folders[] = {std::getenv("HOME"), std::getenv("TMPDIR"), "/tmp"};
  const char* dot = std::strrchr(name, '.');
  const int stem = dot ? static_cast<int>(dot - name) : static_cast<int>(std::strlen(name));
  const char* extension = name + stem;
  for (const char* folder : folders) {
    if (!folder || !*folder) continue;
    for (int attempt = 0; attempt < 2; ++attempt) {
      int fd;
      if (attempt == 0) {
        std::snprintf(kept, kept_size, "%s/%s", folder, name);
        fd = open(kept, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      } else {
        std::snprintf(kept, kept_size, "%s/%.*s-XXXXXX%s", folder, stem, name, extension);
        fd = mkstemps(kept, static_cast<int>(std::strlen(extension)));
      }
      if (fd < 0) continue;
      int error = WriteAndSync(fd, text, length);
      if (close(fd) != 0 && !error) error = errno;
      if (!error) return true;
      unlink(kept);
    }
  }
  if (kept_size > 0) kept[0] = 0;
  return false;
}

}  // namespace pc::detail
