// The report's text file: gathered whole, then put in place by the file store; a failure ends
// the program at the next check, with the report kept elsewhere where it could not go in place.
#include "platform/text_file.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/file_store.h"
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

void Put(TextFile& file, std::string_view bytes) {
  if (Failed() || !file.Open) return;
  if (bytes.size() > sizeof file.Text - file.Length) {
    Fail(file, "cannot write", EFBIG);
    return;
  }
  std::memcpy(file.Text + file.Length, bytes.data(), bytes.size());
  file.Length = static_cast<uint16_t>(file.Length + bytes.size());
}

// The whole report, which could not go where it belongs, in a file of the user's; the error
// report says where.
void KeepElsewhere(const TextFile& file) {
  char kept[kFilePathSize + 32];
  if (!detail::KeepText(file.Name, file.Text, file.Length, kept, sizeof kept)) return;
  detail::FileState& s = detail::M().File;
  const size_t used = std::strlen(s.Message);
  std::snprintf(s.Message + used, sizeof s.Message - used, "; the report is kept in %s", kept);
}

// Where a file closed whole now lies, for the host to tell: its path made full from the
// process's current directory (the machine's directory is one already, or relative to it).
void NoteCompleted(const TextFile& file) {
  detail::FileState& s = detail::M().File;
  std::snprintf(s.CompletedName, sizeof s.CompletedName, "%s", file.Name);
  char here[4096];
  if (file.Path[0] == '/' || !getcwd(here, sizeof here))
    std::snprintf(s.CompletedPath, sizeof s.CompletedPath, "%s", file.Path);
  else
    std::snprintf(s.CompletedPath, sizeof s.CompletedPath, "%s%s%s", here,
                  std::strcmp(here, "/") == 0 ? "" : "/", file.Path);
}

}  // namespace

void AssignFile(TextFile& file, std::string_view name) {
  file.Open = false;
  file.Length = 0;
  file.Label = {};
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

void LabelFile(TextFile& file, std::string_view position, std::string_view handle) {
  file.Label = LabelDelivery(position, handle, ".app");
}

void RewriteFile(TextFile& file) {
  detail::WorkService();
  if (Failed()) return;
  // A file-size limit reached while writing makes the write fail (error 101), as a full disk
  // does, instead of ending the program.
  signal(SIGXFSZ, SIG_IGN);
  file.Open = true;
  file.Length = 0;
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
  detail::WorkService();
  Put(file, "\r\n");
}

void CloseFile(TextFile& file) {
  detail::WorkService();
  if (!file.Open) return;
  file.Open = false;
  if (Failed()) return;
  // Into the delivery folder where the machine has one: under a new name, which the applicant
  // is not told.
  const char* folder = detail::M().Config.DeliverTo;
  const detail::StoreResult stored = folder
                                         ? DeliverText(folder, file.Label, file.Text, file.Length)
                                         : detail::StoreText(file.Path, file.Text, file.Length);
  if (stored.Error == 0) {
    if (folder)
      detail::M().File.Delivered = true;
    else
      NoteCompleted(file);
    return;
  }
  if (!folder) {
    Fail(file, stored.Doing, stored.Error);
    KeepElsewhere(file);
    return;
  }
  // A delivery that failed keeps no copy where the group would not look (the home folder of the
  // board's account): the message, for the operator's log, names the folder.
  detail::FileState& s = detail::M().File;
  s.ErrorNumber = DosError(stored.Error);
  std::snprintf(s.Message, sizeof s.Message, "%s the report in %s: %s", stored.Doing, folder,
                std::strerror(stored.Error));
}

void CheckIo() {
  detail::FileState& s = detail::M().File;
  if (s.ErrorNumber == 0) return;
  DiscardUnfinishedFile();
  if (detail::M().TheHost) detail::M().TheHost->RuntimeError(s.ErrorNumber, s.Message);
  throw ProgramEnd{s.ErrorNumber};
}

void DiscardUnfinishedFile() {
  char* name = detail::M().File.TempName;
  if (name[0]) unlink(name);
  name[0] = 0;
}

bool ReportDelivered() {
  return detail::M().File.Delivered;
}

const char* CompletedFileName() {
  return detail::M().File.CompletedName;
}

const char* CompletedFilePath() {
  return detail::M().File.CompletedPath;
}

}  // namespace pc
