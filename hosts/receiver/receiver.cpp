// One CGI request: the method, type and length checked before anything is read; the body
// streamed into the folder under a deadline; the zip checked; the answer and the log line.
#include "hosts/receiver/receiver.h"

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <strings.h>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/delivery.h"
#include "platform/text_file.h"

namespace receiver {
namespace {

struct Answer {
  int Status;
  const char* Reason;  // the one line of an error; "" for 201
  int Error = 0;       // for the log: the errno behind a 503
};

constexpr const char* kFolderRefuses = "the delivery folder cannot take the application now";

const char* StatusText(int status) {
  switch (status) {
    case 201:
      return "Created";
    case 400:
      return "Bad Request";
    case 405:
      return "Method Not Allowed";
    case 408:
      return "Request Timeout";
    case 411:
      return "Length Required";
    case 413:
      return "Content Too Large";
    case 415:
      return "Unsupported Media Type";
    case 422:
      return "Unprocessable Content";
    default:
      return "Service Unavailable";
  }
}

// A whole decimal number of at most 18 digits, with an optional K or M (KiB, MiB) where suffix.
bool ParseCount(const char* text, bool suffix, uint64_t& value) {
  if (!text || !*text) return false;
  value = 0;
  size_t digits = 0;
  for (; *text >= '0' && *text <= '9'; ++text, ++digits) {
    if (digits == 18) return false;
    value = value * 10 + static_cast<uint64_t>(*text - '0');
  }
  if (digits == 0) return false;
  if (suffix && (*text == 'K' || *text == 'k' || *text == 'M' || *text == 'm') &&
      value > (UINT64_MAX >> 20))
    return false;
  if (suffix && (*text == 'K' || *text == 'k')) {
    value <<= 10;
    ++text;
  } else if (suffix && (*text == 'M' || *text == 'm')) {
    value <<= 20;
    ++text;
  }
  return *text == 0;
}

// The media type without its parameters, compared as RFC 9110 says: without regard to case.
bool IsZipType(const char* type) {
  if (!type) return false;
  const size_t length = std::strcspn(type, "; \t");
  return length == 15 && strncasecmp(type, "application/zip", length) == 0;
}

struct Settings {
  const char* Folder = nullptr;
  uint64_t Limit = kDefaultLimit;
  uint64_t TimeoutSeconds = kDefaultTimeoutSeconds;
  const char* Fault = nullptr;  // for the log: what of the settings is wrong
};

Settings ReadSettings() {
  Settings s;
  s.Folder = std::getenv("VEQAPP_DELIVER");
  struct stat st;
  if (!s.Folder || s.Folder[0] != '/') {
    s.Fault = "VEQAPP_DELIVER names no absolute folder";
  } else if (stat(s.Folder, &st) != 0 || !S_ISDIR(st.st_mode)) {
    s.Fault = "VEQAPP_DELIVER is not a folder";
  }
  if (const char* limit = std::getenv("VEQAPP_RECEIVE_LIMIT")) {
    if (!ParseCount(limit, true, s.Limit) || s.Limit == 0 || s.Limit > kMaxLimit)
      s.Fault = "VEQAPP_RECEIVE_LIMIT is not a size of 1 byte to 4 GiB";
  }
  if (const char* timeout = std::getenv("VEQAPP_RECEIVE_TIMEOUT")) {
    if (!ParseCount(timeout, false, s.TimeoutSeconds) || s.TimeoutSeconds == 0 ||
        s.TimeoutSeconds > 3600)
      s.Fault = "VEQAPP_RECEIVE_TIMEOUT is not 1 to 3600 seconds";
  }
  return s;
}

uint64_t NowMillis() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
}

uint8_t g_chunk[1 << 16];

// The body's length bytes from standard input into fd, by the deadline.
Answer Stream(int fd, uint64_t length, uint64_t deadline) {
  uint64_t left = length;
  while (left > 0) {
    const uint64_t now = NowMillis();
    if (now >= deadline) return {408, "the application came too slowly"};
    struct pollfd in = {STDIN_FILENO, POLLIN, 0};
    const int ready = poll(&in, 1, static_cast<int>(deadline - now));
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) return {408, "the application came too slowly"};
    const size_t want = left < sizeof g_chunk ? static_cast<size_t>(left) : sizeof g_chunk;
    const ssize_t n = read(STDIN_FILENO, g_chunk, want);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return {400, "the application ended before its stated length"};
    if (const int error = pc::WriteDelivery(fd, g_chunk, static_cast<size_t>(n), length - left))
      return {503, kFolderRefuses, error};
    left -= static_cast<uint64_t>(n);
  }
  if (fsync(fd) != 0) return {503, kFolderRefuses, errno};
  return {201, ""};
}

Answer Deliver(const Settings& s, uint64_t length, ReportReader read_report, char* name,
               size_t name_size) {
  const uint64_t deadline = NowMillis() + s.TimeoutSeconds * 1000;
  const int fd = pc::OpenDelivery(s.Folder);
  if (fd < 0) return {503, kFolderRefuses, errno};
  Answer answer = Stream(fd, length, deadline);
  if (answer.Status == 201) {
    const ZipVerdict verdict = CheckZip(fd, s.Limit, read_report);
    if (!verdict.Good) {
      answer = {422, verdict.Reason};
    } else {
      const pc::DeliveryLabel label = pc::LabelDelivery(verdict.Position, verdict.Handle, ".zip");
      if (const int error = pc::LinkDelivery(fd, s.Folder, label, name, name_size))
        answer = {503, kFolderRefuses, error};
    }
  }
  pc::EndDelivery(fd);
  return answer;
}

Answer Handle(const Settings& s, ReportReader read_report, char* name, size_t name_size,
              uint64_t& length) {
  length = 0;
  const char* method = std::getenv("REQUEST_METHOD");
  if (!method || std::strcmp(method, "POST") != 0) return {405, "only POST is accepted here"};
  if (s.Fault) return {503, "the receiver is not set up"};
  if (!IsZipType(std::getenv("CONTENT_TYPE"))) return {415, "the body must be application/zip"};
  const char* given = std::getenv("CONTENT_LENGTH");
  if (!given || !*given) return {411, "the body's length must be given"};
  if (!ParseCount(given, false, length)) return {400, "the body's length is not a number"};
  if (length > s.Limit) return {413, nullptr};
  if (length == 0) return {422, "the body is not a zip file"};
  return Deliver(s, length, read_report, name, name_size);
}

// Every way the process is ended from outside removes a hidden file it was writing (a file
// without a name goes by itself).
void OnSignal(int signal_number) {
  pc::DiscardUnfinishedFile();
  _exit(128 + signal_number);
}

// A log field without spaces or control characters (the client's address as the server gave it).
void CopyField(const char* text, char* out, size_t size) {
  size_t n = 0;
  for (; text && text[n] && n + 1 < size; ++n) {
    const unsigned char c = static_cast<unsigned char>(text[n]);
    out[n] = c > 32 && c < 127 ? static_cast<char>(c) : '?';
  }
  if (n == 0 && size > 1) out[n++] = '-';
  out[n] = 0;
}

}  // namespace

int Receive(ReportReader read_report) {
  signal(SIGPIPE, SIG_IGN);
  for (int s : {SIGTERM, SIGINT, SIGHUP}) signal(s, OnSignal);
  const Settings settings = ReadSettings();
  char name[pc::kDeliveryNameSize] = "";
  uint64_t length = 0;
  Answer answer = Handle(settings, read_report, name, sizeof name, length);
  char too_large[80];
  if (answer.Status == 413) {
    // In MiB where the limit is a whole number of them, else in bytes.
    const bool mib = settings.Limit % (1u << 20) == 0;
    std::snprintf(too_large, sizeof too_large, "the application is larger than %llu %s",
                  static_cast<unsigned long long>(mib ? settings.Limit >> 20 : settings.Limit),
                  mib ? "MiB" : "bytes");
    answer.Reason = too_large;
  }
  std::printf("Status: %d %s\r\n", answer.Status, StatusText(answer.Status));
  std::printf("Cache-Control: no-store\r\n");
  if (answer.Status == 405) std::printf("Allow: POST\r\n");
  if (answer.Status == 201) {
    std::printf("Content-Type: application/json\r\n\r\n{\"name\":\"%s\"}\n", name);
  } else {
    std::printf("Content-Type: text/plain; charset=utf-8\r\n\r\n%s\n", answer.Reason);
  }
  std::fflush(stdout);
  // The web server's log: the status, the client, the length, and the name or the reason (the
  // settings' fault, for the operator, where that is the reason).
  // One write, so that the web server logs it as one line.
  char client[64], error[80] = "";
  CopyField(std::getenv("REMOTE_ADDR"), client, sizeof client);
  if (answer.Error) std::snprintf(error, sizeof error, " (%s)", std::strerror(answer.Error));
  char line[512];
  std::snprintf(line, sizeof line, "veqapp-receive: %d %s %llu %s%s\n", answer.Status, client,
                static_cast<unsigned long long>(length),
                answer.Status == 201                     ? name
                : settings.Fault && answer.Status == 503 ? settings.Fault
                                                         : answer.Reason,
                error);
  (void)!write(STDERR_FILENO, line, std::strlen(line));
  return 0;
}

}  // namespace receiver
