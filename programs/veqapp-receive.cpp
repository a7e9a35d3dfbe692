// veqapp-receive: the web page's applications into the group's delivery folder (a CGI program),
// each checked by the report's own code (forms/report.h).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "forms/application_record.h"
#include "forms/report.h"
#include "hosts/receiver/receiver.h"
#include "platform/exit_codes.h"

namespace {

// The defaults in brackets are plain text here, so a changed default has to be changed in this
// text too.
constexpr const char* kHelp =
    "Usage: veqapp-receive\n"
    "Takes one application of the VeQ Application Generator's web page: a CGI program\n"
    "that a web server runs for each POST of a zip holding VEQ.APP and the applicant's\n"
    "works, which it checks and delivers into the group's folder.\n"
    "\n"
    "Set by the web server's configuration:\n"
    "  VEQAPP_DELIVER          the delivery folder (required)\n"
    "  VEQAPP_RECEIVE_LIMIT    the largest application, in bytes or with K or M (32M)\n"
    "  VEQAPP_RECEIVE_TIMEOUT  seconds an application may take to arrive (60)\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "See veqapp-receive(8).\n";

bool ReadReceivedReport(std::string_view text, std::string_view& position,
                        std::string_view& handle) {
  // When the report cannot be read, position and handle stay as they were, so they count only
  // after a true result.
  ReportFacts facts;
  if (!ReadReport(text, facts)) return false;
  position = PositionName(facts.Position);
  handle = facts.Handle;
  return true;
}

// Outside a web server only: a CGI program's arguments are a query's search words (RFC 3875,
// 4.4), never options.
int AnswerCommandLine(int argc, char** argv) {
  // Returns -1 for main to go on to Receive: under a web server whatever the arguments, elsewhere
  // only when there are none.
  if (std::getenv("GATEWAY_INTERFACE") || argc < 2) return -1;
  const char* text = nullptr;
  // The option has to stand alone: "--help --version" makes argc 3, matches neither test and ends
  // in the usage error.
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) text = kHelp;
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0)
    text = "veqapp-receive " VEQ_VERSION "\n";
  if (!text) {
    std::fprintf(stderr,
                 "veqapp-receive: a CGI program, run by a web server; it takes no arguments\n"
                 "Try 'veqapp-receive --help'.\n");
    return pc::kExitUsage;
  }
  // Flushed here because output is buffered: a failed write, to a full disk for example, might
  // otherwise show only after the exit code was chosen.
  return std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // Zero is an answer too, from a printed help or version, so the test is for 0 and above, not for
  // nonzero.
  if (const int code = AnswerCommandLine(argc, argv); code >= 0) return code;
  return receiver::Receive(ReadReceivedReport);
}
