// veqapp-receive: a CGI program (RFC 3875) that takes the web page's applications into the
// group's delivery folder, the one the board delivers into, under the board's naming.
//
// One POST of application/zip: the body is streamed (never held whole) into a file without a
// name in the folder, within the size limit; checked (zip_check.h); then linked into place as
// TIME-POSITION-HANDLE-SUFFIX.zip, readable by the group or as the folder's default ACL says.
// The answer is 201 with the name in a small JSON body, or a status of 400, 405, 408, 411, 413,
// 415, 422 or 503 with a one-line reason; one line a request goes to standard error, the web
// server's log. Nothing but a whole, checked delivery is ever left in the folder, and the
// folder's path is never told.
//
// The operator's settings, from the environment the web server gives the program:
//   VEQAPP_DELIVER          the delivery folder, an absolute path (required)
//   VEQAPP_RECEIVE_LIMIT    the largest body in bytes, or with K or M for KiB or MiB (32M; 4 GiB
//                           at most)
//   VEQAPP_RECEIVE_TIMEOUT  seconds the whole body may take to arrive (60)
#pragma once

#include "hosts/receiver/zip_check.h"

namespace receiver {

inline constexpr uint64_t kDefaultLimit = 32u << 20;
inline constexpr uint64_t kMaxLimit = uint64_t{4} << 30;  // the most an operator may set
inline constexpr int kDefaultTimeoutSeconds = 60;

// Answers the one request of the CGI environment, standard input and standard output; the
// process's exit code (0 once an answer was given, whatever it said).
int Receive(ReportReader read_report);

}  // namespace receiver
