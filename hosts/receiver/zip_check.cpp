// The received zip checked with libzip: its directory strictly (ZIP_CHECKCONS), every name and
// kind of entry, the bounds, and every entry read to its end.
#include "hosts/receiver/zip_check.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <strings.h>
#include <cstring>

namespace receiver {
namespace {

constexpr const char* kReportName = "VEQ.APP";
constexpr size_t kMaxNameLength = 255;
constexpr size_t kReportCapacity = 8192;  // the most a report file of the program holds

// The report's bytes, read whole, which the verdict's position and handle point into.
char g_report[kReportCapacity + 1];  // one more, to see a report that goes on
// What every other entry is read through.
char g_chunk[1 << 16];

// A name a folder can hold as it is: not empty, no folder, no "." or "..", no control
// characters, no slash or backslash.
bool IsPlainName(const char* name) {
  const size_t length = std::strlen(name);
  if (length == 0 || length > kMaxNameLength) return false;
  if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
  for (size_t i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (c < 32 || c == 127 || c == '/' || c == '\\') return false;
  }
  return true;
}

// A plain file: no link, folder, device or pipe, by the attributes the zip gives its system.
bool IsPlainFile(zip_t* zip, zip_uint64_t index) {
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(zip, index, 0, &system, &attributes) != 0) return false;
  if (system == ZIP_OPSYS_UNIX) {
    const mode_t type = (attributes >> 16) & S_IFMT;
    return type == 0 || type == S_IFREG;
  }
  return (attributes & 0x10) == 0;  // the DOS attributes' folder bit
}

// The entry read to its end: at most its stated size, its checksum right (libzip checks it at
// the end). Into buffer where one is given (which holds the whole entry), else read and dropped.
bool ReadThrough(zip_t* zip, zip_uint64_t index, zip_uint64_t size, char* buffer) {
  zip_file_t* file = zip_fopen_index(zip, index, 0);
  if (!file) return false;
  zip_uint64_t total = 0;
  bool good = true;
  for (;;) {
    char* into = buffer ? buffer + total : g_chunk;
    const zip_uint64_t room = buffer ? size - total + 1 : sizeof g_chunk;
    const zip_int64_t n = zip_fread(file, into, room);
    if (n < 0) good = false;
    if (n <= 0) break;
    total += static_cast<zip_uint64_t>(n);
    if (total > size) {
      good = false;
      break;
    }
  }
  zip_fclose(file);
  return good && total == size;
}

struct Entry {
  const char* Name;
  zip_stat_t Stat;
};

ZipVerdict Refuse(const char* reason) {
  return {false, reason, {}, {}};
}

ZipVerdict CheckEntries(zip_t* zip, uint64_t limit, ReportReader read_report) {
  const zip_int64_t count = zip_get_num_entries(zip, 0);
  if (count <= 0) return Refuse("the zip holds no VEQ.APP");
  if (static_cast<uint64_t>(count) > kMaxEntries) return Refuse("the zip holds more than 64 files");
  Entry entries[kMaxEntries];
  zip_int64_t report = -1;
  uint64_t expanded = 0;
  for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
    Entry& e = entries[i];
    e.Name = zip_get_name(zip, i, ZIP_FL_ENC_RAW);
    if (!e.Name || zip_stat_index(zip, i, ZIP_FL_ENC_RAW, &e.Stat) != 0)
      return Refuse("the zip is damaged");
    if (!IsPlainName(e.Name)) return Refuse("a name in the zip is not a plain file name");
    if (!IsPlainFile(zip, i)) return Refuse("the zip holds a link or a folder");
    const zip_uint64_t need =
        ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
    if ((e.Stat.valid & need) != need) return Refuse("the zip is damaged");
    if (e.Stat.encryption_method != ZIP_EM_NONE) return Refuse("the zip is encrypted");
    if (e.Stat.comp_method != ZIP_CM_STORE && e.Stat.comp_method != ZIP_CM_DEFLATE)
      return Refuse("the zip is compressed in a way not accepted (only stored or deflated)");
    for (zip_uint64_t j = 0; j < i; ++j) {
      // Twice under names that differ in case alone is twice on many systems.
      if (strcasecmp(entries[j].Name, e.Name) == 0)
        return Refuse(std::strcmp(e.Name, kReportName) == 0 ? "the zip holds VEQ.APP twice"
                                                            : "the zip holds a name twice");
    }
    if (e.Stat.size > kRatioFreeSize && e.Stat.size / kMaxRatio > e.Stat.comp_size)
      return Refuse("the zip expands too far");
    expanded += e.Stat.size;
    if (expanded > kExpansionFactor * limit) return Refuse("the zip expands too far");
    if (std::strcmp(e.Name, kReportName) == 0) report = static_cast<zip_int64_t>(i);
  }
  if (report < 0) return Refuse("the zip holds no VEQ.APP");
  const zip_uint64_t report_size = entries[report].Stat.size;
  if (report_size > kReportCapacity) return Refuse("VEQ.APP is larger than any report");
  for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
    const bool is_report = static_cast<zip_int64_t>(i) == report;
    if (!ReadThrough(zip, i, entries[i].Stat.size, is_report ? g_report : nullptr))
      return Refuse("the zip is damaged");
  }
  ZipVerdict verdict{true, "", {}, {}};
  if (!read_report(std::string_view(g_report, report_size), verdict.Position, verdict.Handle))
    return Refuse("VEQ.APP is not a report of the application generator");
  return verdict;
}

// The zip on a descriptor of its own, which libzip owns and closes; nullptr with error set.
zip_t* OpenZip(int fd, int flags, int& error) {
  error = ZIP_ER_READ;
  const int own = dup(fd);
  if (own < 0) return nullptr;
  zip_t* zip = lseek(own, 0, SEEK_SET) == 0 ? zip_fdopen(own, ZIP_RDONLY | flags, &error) : nullptr;
  if (!zip) close(own);
  return zip;
}

}  // namespace

ZipVerdict CheckZip(int fd, uint64_t limit, ReportReader read_report) {
  int error = 0;
  zip_t* zip = OpenZip(fd, ZIP_CHECKCONS, error);
  if (!zip && (error == ZIP_ER_INCONS || error == ZIP_ER_EXISTS)) {
    // Its headers disagree, or a name is there twice: the checks below say which, where they
    // can; anything else is damage.
    zip = OpenZip(fd, 0, error);
    if (!zip) return Refuse("the zip is damaged");
    const ZipVerdict verdict = CheckEntries(zip, limit, read_report);
    zip_discard(zip);
    return verdict.Good ? Refuse("the zip is damaged") : verdict;
  }
  if (!zip)
    return Refuse(error == ZIP_ER_READ ? "the receiver cannot read the application back"
                                       : "the body is not a zip file");
  const ZipVerdict verdict = CheckEntries(zip, limit, read_report);
  zip_discard(zip);
  return verdict;
}

}  // namespace receiver
