#include "programs/command_line.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/text_file.h"

namespace pc {
namespace {

// The same lines stand in the README and in both man pages.
#define VEQ_EXIT_STATUS                                                            \
  "Exit status:\n"                                                                 \
  "  0      the program ended through its menus or finished an application\n"      \
  "  1      no terminal, no display, or the window was closed; or the output of\n" \
  "         --help or --version could not be written\n"                            \
  "  2      a usage error\n"                                                       \
  "  3, 5, 101, 150, ...\n"                                                        \
  "         the DOS error number after a report that could not be written\n"       \
  "  128+N  ended by signal N (130: SIGINT)\n"

// Within 80 columns, as every line of the help.
#define VEQ_FORM_KEYS                                                               \
  "  In the menus: the arrow keys and Enter choose, Esc goes back or quits; the\n"  \
  "  mouse works too. In the forms: type the answer, Enter goes on; Left, Right,\n" \
  "  Home and End move, Ins switches between insert and overwrite, Del and\n"       \
  "  Backspace delete, Alt+D clears the field; a yes/no question ends as soon as\n" \
  "  Y or N is typed.\n"

#define VEQ_OPTIONS                                                                \
  "  --home     work in your home folder, where the report is then written (the\n" \
  "             desktop entry starts the program so)\n"                            \
  "  --help     show this help and exit\n"                                         \
  "  --version  show the version and exit\n"

constexpr const char kTerminalHelp[] =
    "Usage: veqapp [--home] [--colours MODE] [--help | --version]\n"
    "\n"
    "The VeQ Application Generator: apply to join the VeQ art group in a full-screen\n"
    "text-mode program, in the terminal it is started from (at least 80 x 20 cells).\n"
    "\n"
    "Keys:\n" VEQ_FORM_KEYS
    "  Ctrl-C is an ordinary key, as on the PC; the program ends through its menus.\n"
    "  Ctrl-C twice within a second ends it at once, as SIGINT does (exit status\n"
    "  130): the terminal is restored and the report is left as it is.\n"
    "\n"
    "The report is written as VEQ.APP in the current directory; its full path is\n"
    "printed once the program has ended.\n"
    "\n"
    "Options:\n"
    "  --colours MODE\n"
    "             how colours are drawn, instead of what the terminal answers:\n"
    "             direct   24-bit colour\n"
    "             palette  the terminal's colours 0-15 set to the VGA's (put back\n"
    "                      at the end); a fade changes only them\n"
    "             256      the nearest of the 256 colours\n"
    "             16       the nearest of the 16 standard colours\n"
    "             The environment variable VEQAPP_COLOURS takes the same values.\n" VEQ_OPTIONS
    "\n" VEQ_EXIT_STATUS;

constexpr const char kWindowHelp[] =
    "Usage: veqapp-window [--home] [--help | --version]\n"
    "\n"
    "The VeQ Application Generator: apply to join the VeQ art group in a full-screen\n"
    "text-mode program, in a window that looks like a VGA monitor.\n"
    "\n"
    "Keys:\n" VEQ_FORM_KEYS
    "  Alt+Enter switches between the window and full screen; closing the window ends\n"
    "  the program.\n"
    "\n"
    "The report is written as VEQ.APP in the current directory; its full path is\n"
    "printed on standard output once the program has ended.\n"
    "\n"
    "Options:\n" VEQ_OPTIONS "\n" VEQ_EXIT_STATUS;

bool ColourMode(const char* text) {
  for (const char* mode : kColourModes)
    if (std::strcmp(text, mode) == 0) return true;
  return false;
}

int UsageError(const char* name, const char* what, const char* argument) {
  std::fprintf(stderr, "%s: %s '%s'; try '%s --help'\n", name, what, argument, name);
  return kExitUsage;
}

}  // namespace

const char* ProgramName(Program program) {
  return program == Program::Terminal ? "veqapp" : "veqapp-window";
}

const char* ProjectVersion() {
  return VEQ_VERSION;
}

const char* HelpText(Program program) {
  return program == Program::Terminal ? kTerminalHelp : kWindowHelp;
}

int AnswerCommandLine(Program program, int argc, const char* const* argv, RunRequest& run) {
  run = RunRequest{};
  const char* name = ProgramName(program);
  bool help = false, version = false;
  for (int i = 0; i < argc; ++i) {
    const char* colours = nullptr;
    if (std::strcmp(argv[i], "--home") == 0) {
      run.Home = true;
    } else if (std::strcmp(argv[i], "--help") == 0) {
      help = help || !version;
    } else if (std::strcmp(argv[i], "--version") == 0) {
      version = version || !help;
    } else if (program == Program::Terminal && std::strcmp(argv[i], "--colours") == 0) {
      if (i + 1 == argc) return UsageError(name, "a mode is needed after", argv[i]);
      colours = argv[++i];
    } else if (program == Program::Terminal && std::strncmp(argv[i], "--colours=", 10) == 0) {
      colours = argv[i] + 10;
    } else {
      return UsageError(name, argv[i][0] == '-' ? "unknown option" : "unexpected argument",
                        argv[i]);
    }
    if (colours && !ColourMode(colours))
      return UsageError(name, "--colours takes direct, palette, 256 or 16, not", colours);
    if (colours) run.Colours = colours;
  }
  if (!help && !version) return -1;
  if (help)
    std::fputs(HelpText(program), stdout);
  else
    std::printf(
        "%s (VeQ Application Generator) %s\n"
        "The screens show v1.21, the DOS program's own version; %s is this release's.\n",
        name, ProjectVersion(), ProjectVersion());
  // Written out here, so that an output that takes nothing (a full disk, a closed standard
  // output) is reported instead of passing for an answer.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "%s: cannot write the %s: %s\n", name, help ? "help" : "version",
                 std::strerror(errno));
    return kExitNoOutput;
  }
  return kExitDone;
}

bool EnterHomeFolder(Program program) {
  const char* home = std::getenv("HOME");
  if (!home || !*home) {
    const struct passwd* user = getpwuid(getuid());
    home = user ? user->pw_dir : nullptr;
  }
  if (home && *home && chdir(home) == 0) return true;
  const bool known = home && *home;
  std::fprintf(stderr, "%s: cannot work in the home folder %s%s%s; working in the current one\n",
               ProgramName(program), known ? home : "(none known)", known ? ": " : "",
               known ? std::strerror(errno) : "");
  return false;
}

void TellCompletedFile() {
  if (!CompletedFilePath()[0]) return;
  std::printf("%s written to %s\n", CompletedFileName(), CompletedFilePath());
  std::fflush(stdout);
}

}  // namespace pc
