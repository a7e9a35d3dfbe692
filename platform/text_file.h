// The report's text file, with the run-time I/O check of a DOS program.
//
// The text is gathered whole in the file's own buffer and put in place when the file is closed
// (file_store.h): written to a file without a name beside the target and renamed over it, so the
// file a user finds is always a whole report and an old one survives a failure. Where no new
// file can be made there, a writable old report is rewritten in place, and put back as it was if
// that fails. Every operation after a failure does nothing, and CheckIo ends the program with the
// run-time error report and the DOS error number as exit status. A report that could not be put
// where it belongs is kept in a new private file in the user's home folder (or the temporary
// folder), which the error report names.
//
// Where the machine delivers its reports into a folder (platform/delivery.h), the report goes
// there instead, under a new name made from the label that the code writing it gave the file
// (the text itself is never read here); a delivery that fails keeps no copy elsewhere, and its
// error report names the folder (for the operator, not the applicant).
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/buffer_sizes.h"
#include "platform/delivery.h"
#include "platform/short_string.h"

namespace pc {

struct TextFile {
  char Name[80] = {};             // the name bound by AssignFile ("VEQ.APP")
  char Path[kFilePathSize] = {};  // where it is: Name within the machine's directory
  DeliveryLabel Label;            // what a delivery of it is named by
  bool Open = false;              // rewritten and not yet closed
  uint16_t Length = 0;
  uint8_t Text[kTextFileCapacity] = {};
};

void AssignFile(TextFile& file, std::string_view name);
// The position and the handle a delivery of the file is named by (a report's, as its writer
// knows them); "none" for each until they are given.
void LabelFile(TextFile& file, std::string_view position, std::string_view handle);
void RewriteFile(TextFile& file);
void WriteText(TextFile& file, std::string_view text);
template <int N>
void WriteText(TextFile& file, const ShortString<N>& text) {
  WriteText(file, text.view());
}
void WriteNumber(TextFile& file, int16_t number);  // plain decimal, no padding
void WriteLineEnd(TextFile& file);                 // bytes 13, 10
// Puts the whole text in place (a failure there ends the program at the next CheckIo).
void CloseFile(TextFile& file);
// After creating, after every line end and after closing: a failed operation ends the program.
void CheckIo();
// Removes the temporary file of a report being put in place, if there is one: for every way the
// program ends before it is whole. Async-signal-safe, for the hosts' signal handlers.
void DiscardUnfinishedFile();
// Whether the last run delivered a report whole into the machine's folder.
bool ReportDelivered();
// The file the last run completed (written whole and closed under its name): its name as bound
// and its full path; both "" when it completed none. What a host tells the user at the end.
const char* CompletedFileName();
const char* CompletedFilePath();

}  // namespace pc
