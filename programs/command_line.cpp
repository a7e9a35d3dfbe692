/*
 * Answers the command line of both programs and prints the lines around a run: help, version,
 * usage errors and where the report went. AnswerCommandLine reads the arguments in one pass,
 * offers those it does not know to the program's own ProgramOptions, and returns -1 for a run or
 * else an exit code. Help and version are printed only after the whole line has been read, so a
 * wrong argument behind --help still ends in a usage error. The help texts are joined from shared
 * pieces at compile time.
 */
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

// The same lines stand in the README and in the program's man page: each program lists the
// statuses it can end with.
#define VEQ_EXIT_SUCCESS \
  "Exit status:\n"       \
  "  0      the program ended through its menus or finished an application\n"
#define VEQ_EXIT_USAGE_AND_REPORT \
  "  2      a usage error\n"      \
  "  3, 5, 101, 150, ...\n"       \
  "         the DOS error number after a report that could not be written\n"
#define VEQ_EXIT_SIGNAL "  128+N  ended by signal N (130: SIGINT)\n"

// These pieces are macros because the compiler joins only literals that stand side by side; a
// constant could not be spliced in. Each piece ends with its own newline, so the next one can
// follow directly.
#define VEQ_TERMINAL_EXIT_STATUS                                                       \
  VEQ_EXIT_SUCCESS                                                                     \
  "  1      no terminal, or the delivery folder cannot be written to; or the output\n" \
  "         of --help or --version could not be written\n" VEQ_EXIT_USAGE_AND_REPORT   \
  "  124    (--deliver) the caller pressed nothing for the idle limit\n" VEQ_EXIT_SIGNAL

#define VEQ_WINDOW_EXIT_STATUS                                                  \
  VEQ_EXIT_SUCCESS                                                              \
  "  1      no display, or the window was closed; or the output of --help or\n" \
  "         --version could not be written\n" VEQ_EXIT_USAGE_AND_REPORT VEQ_EXIT_SIGNAL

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

// The options listed here beyond VEQ_OPTIONS are not compared in AnswerCommandLine: they reach the
// program through ProgramOptions::Take.
constexpr const char kTerminalHelp[] =
    "Usage: veqapp [--home] [--colours MODE] [--help | --version]\n"
    "       veqapp [--deliver DIR [--idle-limit MINUTES]] [--charset cp437|utf-8]\n"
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
    "printed once the program has ended. On a board, where many applicants share a\n"
    "machine, --deliver DIR (or VEQAPP_DELIVER=DIR in the environment) puts every\n"
    "finished report into DIR instead, under a new name of its own, readable by the\n"
    "owner and the group; none replaces another (see veqapp-board(7)).\n"
    "\n"
    "Options:\n"
    "  --colours MODE\n"
    "             how colours are drawn, instead of what the terminal answers:\n"
    "             direct   24-bit colour\n"
    "             palette  the terminal's colours 0-15 set to the VGA's (put back\n"
    "                      at the end); a fade changes only them\n"
    "             256      the nearest of the 256 colours\n"
    "             16       the nearest of the 16 standard colours\n"
    "             The environment variable VEQAPP_COLOURS takes the same values.\n"
    "  --deliver DIR\n"
    "             deliver every finished report into the folder DIR\n"
    "  --idle-limit MINUTES\n"
    "             with --deliver: end the run of a caller who presses nothing for\n"
    "             this long (default 15), after a warning on the last row\n"
    "  --charset cp437|utf-8\n"
    "             the terminal's characters (default: UTF-8 where the locale or\n"
    "             the terminal says so, else raw code page 437, as boards use)\n" VEQ_OPTIONS
    "\n" VEQ_TERMINAL_EXIT_STATUS;

// Nothing ties this text to the parsing, so a new option has to be added in both places.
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
    "Options:\n" VEQ_OPTIONS "\n" VEQ_WINDOW_EXIT_STATUS;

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

int UsageError(Program program, const char* what, const char* argument, const char* after) {
  const char* name = ProgramName(program);
  // after follows the closing quote directly, so it has to bring its own leading space or
  // punctuation.
  std::fprintf(stderr, "%s: %s '%s'%s; try '%s --help'\n", name, what, argument, after, name);
  return kExitUsage;
}

const char* OptionValue(const char* option, int argc, const char* const* argv, int& i) {
  const size_t n = std::strlen(option);
  // Once this matches, argv[i] has at least n characters, so reading index n stays within the
  // string, at worst on its terminating zero.
  if (std::strncmp(argv[i], option, n) != 0) return nullptr;
  // For "--charset" n is 9: in "--charset=utf-8" the value starts at index 10, while "--charsets"
  // has an 's' at index 9 and is a different option.
  if (argv[i][n] == '=') return argv[i] + n + 1;
  if (argv[i][n] != 0) return nullptr;
  // Moving i makes the caller's loop skip the value. The next argument is taken whatever it looks
  // like, and "--name=" gives the same empty string as a missing value.
  return i + 1 < argc ? argv[++i] : "";
}

int AnswerCommandLine(Program program, int argc, const char* const* argv, RunRequest& run,
                      ProgramOptions* own) {
  // Starts from the defaults, so that nothing from an earlier use of run remains.
  run = RunRequest{};
  bool help = false, version = false;
  for (int i = 0; i < argc; ++i) {
    const char* argument = argv[i];
    if (std::strcmp(argument, "--home") == 0) {
      run.Home = true;
    } else if (std::strcmp(argument, "--help") == 0) {
      // The first of --help and --version wins: after --help, version stays false because help is
      // set, and the other way round. Repeating one changes nothing.
      help = help || !version;
    } else if (std::strcmp(argument, "--version") == 0) {
      // Without own this gives 0, and the argument falls through to the usage error.
      version = version || !help;
    } else if (int taken = own ? own->Take(argc, argv, i) : 0) {
      // Take has printed its error already; -2 comes back as exit code 2.
      if (taken < 0) return -taken;
    } else {
      // An empty argument has no leading dash either, so it is reported as unexpected.
      return UsageError(program, argument[0] == '-' ? "unknown option" : "unexpected argument",
                        argument);
    }
  }
  // Complete is asked only for a real run, so that options which do not fit together cannot keep
  // the help from being shown.
  if (!help && !version) return own ? own->Complete() : -1;
  const char* name = ProgramName(program);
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
    // Reached when HOME is unset or empty. The entry belongs to the C library: it is not freed,
    // and a later look-up may overwrite it.
    const struct passwd* user = getpwuid(getuid());
    home = user ? user->pw_dir : nullptr;
  }
  if (home && *home && chdir(home) == 0) return true;
  // errno is still the one chdir left. With no folder known chdir was not called, so the message
  // then gives no reason.
  const bool known = home && *home;
  std::fprintf(stderr, "%s: cannot work in the home folder %s%s%s; working in the current one\n",
               ProgramName(program), known ? home : "(none known)", known ? ": " : "",
               known ? std::strerror(errno) : "");
  return false;
}

void TellCompletedFile() {
  // Read without a check for null, so CompletedFilePath has to return a string even when no file
  // was completed.
  if (!CompletedFilePath()[0]) return;
  std::printf("%s written to %s\n", CompletedFileName(), CompletedFilePath());
  std::fflush(stdout);
}

}  // namespace pc
