// The report's text file, with the run-time I/O check of a DOS program.
//
// Rewrite opens a new temporary file beside the target; Close flushes it to disk and renames it
// over the target, so the file a user finds is always a whole report and an old one survives a
// failure. Where no temporary file can be made there, or it may not replace the old report, a
// writable old report is emptied and rewritten in place instead. A report with no write
// permission for anyone is read-only and refused (error 5), also for root. A replaced report
// keeps its permission bits. Every operation after a failure does nothing, and CheckIo ends the
// program with the run-time error report and the DOS error number as exit status (the temporary
// file removed).
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/short_string.h"

namespace pc {

constexpr int kFilePathSize = 272;

struct TextFile {
  char Name[80] = {};                      // the name bound by AssignFile ("VEQ.APP")
  char Path[kFilePathSize] = {};           // where it is: Name within the machine's directory
  char TempName[kFilePathSize + 16] = {};  // the temporary file being written
  int Handle = -1;
  uint16_t Buffered = 0;
  uint8_t Buffer[1024] = {};
};

void AssignFile(TextFile& file, std::string_view name);
void RewriteFile(TextFile& file);
void WriteText(TextFile& file, std::string_view text);
template <int N>
void WriteText(TextFile& file, const ShortString<N>& text) {
  WriteText(file, text.view());
}
void WriteNumber(TextFile& file, int16_t number);  // plain decimal, no padding
void WriteLineEnd(TextFile& file);                 // bytes 13, 10
void CloseFile(TextFile& file);
// After creating, after every line end and after closing: a failed operation ends the program.
void CheckIo();
// The DOS error number of the last failed file operation, 0 when none (tests).
int IoResult();

}  // namespace pc
