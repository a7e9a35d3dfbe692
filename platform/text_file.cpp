// The report's text file. Written to a temporary file beside its name and renamed over it when
// complete, so a failure never leaves a truncated report or destroys the previous one; where
// that cannot be done, the old file is rewritten in place, as DOS would.
#include "platform/text_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/machine_state.h"

namespace pc {
namespace {

// The DOS error numbers a run-time error reports, from the host's errors.
int DosError(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return 3;  // path not found
    case EMFILE:
    case ENFILE:
      return 4;  // too many open files
    case EBADF:
      return 6;  // invalid file handle
    case ENOSPC:
    case EDQUOT:
    case EIO:
    case EFBIG:
      return 101;  // disk write error
    case EROFS:
      return 150;  // disk is write-protected
    default:
      return 5;  // access denied (EACCES, EPERM, EISDIR, EEXIST, ...)
  }
}

void Fail(TextFile& file, const char* doing, int error) {
  detail::FileState& s = detail::M().File;
  if (s.ErrorNumber != 0) return;
  s.ErrorNumber = DosError(error);
  std::snprintf(s.Message, sizeof s.Message, "%s %s: %s", doing, file.Name, std::strerror(error));
}

bool Failed() {
  return detail::M().File.ErrorNumber != 0;
}

void Discard(TextFile& file) {
  if (file.Handle >= 0) close(file.Handle);
  file.Handle = -1;
  if (file.TempName[0]) unlink(file.TempName);
  file.TempName[0] = 0;
  detail::M().File.TempName[0] = 0;
  detail::M().File.OpenHandle = 0;
}

bool WriteAll(TextFile& file, const uint8_t* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(file.Handle, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      Fail(file, "cannot write", n < 0 ? errno : ENOSPC);
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

void Flush(TextFile& file) {
  if (Failed() || file.Handle < 0 || file.Buffered == 0) return;
  WriteAll(file, file.Buffer, file.Buffered);
  file.Buffered = 0;
}

void Put(TextFile& file, std::string_view bytes) {
  if (Failed() || file.Handle < 0) return;
  for (char c : bytes) {
    if (file.Buffered == sizeof file.Buffer) Flush(file);
    if (Failed()) return;
    file.Buffer[file.Buffered++] = static_cast<uint8_t>(c);
  }
}

// Where no temporary file can be made (a directory the user may not write) or it could not be
// renamed over the old report (a sticky directory, someone else's report), the old file is
// rewritten in place, as DOS does: opened without following a link, checked to be a plain
// file, then emptied. False when it cannot be opened for writing.
bool RewriteInPlace(TextFile& file) {
  int fd = open(file.Path, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ftruncate(fd, 0) != 0) {
    close(fd);
    return false;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  file.Handle = fd;
  file.TempName[0] = 0;
  return true;
}

// Whether the rename of a new file over the existing one at name would be refused: in a sticky
// directory only the owner of the file or of the directory may replace it.
bool ReplaceRefused(const TextFile& file, const struct stat& old) {
  char dir[sizeof file.Path] = ".";
  if (const char* slash = std::strrchr(file.Path, '/'))
    std::snprintf(dir, sizeof dir, "%.*s", static_cast<int>(slash - file.Path + 1), file.Path);
  struct stat d;
  if (stat(dir, &d) != 0 || !(d.st_mode & S_ISVTX)) return false;
  uid_t me = geteuid();
  return me != 0 && old.st_uid != me && d.st_uid != me;
}

}  // namespace

void AssignFile(TextFile& file, std::string_view name) {
  file = TextFile{};
  size_t n = std::min(name.size(), sizeof file.Name - 1);
  std::memcpy(file.Name, name.data(), n);
  file.Name[n] = 0;
  // A relative name lies in the machine's directory, where the host gives one.
  const char* directory = detail::M().Config.Directory;
  if (directory && *directory && file.Name[0] != '/') {
    std::snprintf(file.Path, sizeof file.Path, "%s/%s", directory, file.Name);
  } else {
    std::snprintf(file.Path, sizeof file.Path, "%s", file.Name);
  }
}

void RewriteFile(TextFile& file) {
  detail::Service();
  if (Failed()) return;
  if (file.Handle >= 0) Discard(file);
  // A file-size limit reached while writing makes the write fail (error 101), as a full disk
  // does, instead of ending the program.
  signal(SIGXFSZ, SIG_IGN);
  // A report with no write permission for anyone is read-only, and refused as DOS refuses to
  // create over a read-only file, whoever runs the program.
  struct stat old;
  bool exists = stat(file.Path, &old) == 0;
  if (exists && (old.st_mode & 0222) == 0) {
    Fail(file, "cannot create", EACCES);
    return;
  }
  // A new report gets the usual permissions of a new file; a replaced one keeps its own.
  mode_t mask = umask(0);
  umask(mask);
  bool replaces = exists && S_ISREG(old.st_mode);
  mode_t mode = replaces ? old.st_mode & 07777 : 0666 & ~mask;
  if (replaces && ReplaceRefused(file, old) && RewriteInPlace(file)) {
    detail::M().File.OpenHandle = file.Handle + 1;
    return;
  }
  // The temporary file lies in the target's own directory, so the rename stays on one disk.
  const char* slash = std::strrchr(file.Path, '/');
  int dir_len = slash ? static_cast<int>(slash - file.Path + 1) : 0;
  std::snprintf(file.TempName, sizeof file.TempName, "%.*s.%s.XXXXXX", dir_len, file.Path,
                file.Path + dir_len);
  int fd = mkstemp(file.TempName);
  if (fd < 0) {
    int error = errno;
    file.TempName[0] = 0;
    if (replaces && RewriteInPlace(file)) {
      detail::M().File.OpenHandle = file.Handle + 1;
      return;
    }
    Fail(file, "cannot create", error);
    return;
  }
  // mkstemp makes the file private.
  fchmod(fd, mode);
  file.Handle = fd;
  detail::M().File.OpenHandle = fd + 1;
  std::snprintf(detail::M().File.TempName, sizeof detail::M().File.TempName, "%s", file.TempName);
}

void WriteText(TextFile& file, std::string_view text) {
  Put(file, text);
}

void WriteNumber(TextFile& file, int16_t number) {
  char digits[8];
  int n = std::snprintf(digits, sizeof digits, "%d", number);
  Put(file, std::string_view(digits, static_cast<size_t>(n)));
}

void WriteLineEnd(TextFile& file) {
  detail::Service();
  Put(file, "\r\n");
}

void CloseFile(TextFile& file) {
  detail::Service();
  if (file.Handle < 0) return;
  Flush(file);
  if (!Failed() && fsync(file.Handle) != 0) Fail(file, "cannot write", errno);
  if (close(file.Handle) != 0 && !Failed()) Fail(file, "cannot close", errno);
  file.Handle = -1;
  detail::M().File.OpenHandle = 0;
  if (Failed()) return;
  if (!file.TempName[0]) return;  // rewritten in place
  if (rename(file.TempName, file.Path) != 0) {
    Fail(file, "cannot replace", errno);
    return;
  }
  file.TempName[0] = 0;
  detail::M().File.TempName[0] = 0;
}

void CheckIo() {
  detail::FileState& s = detail::M().File;
  if (s.ErrorNumber == 0) return;
  if (s.OpenHandle) close(s.OpenHandle - 1);
  s.OpenHandle = 0;
  if (s.TempName[0]) unlink(s.TempName);
  s.TempName[0] = 0;
  if (detail::M().TheHost) detail::M().TheHost->RuntimeError(s.ErrorNumber, s.Message);
  throw ProgramEnd{s.ErrorNumber};
}

int IoResult() {
  return detail::M().File.ErrorNumber;
}

}  // namespace pc
