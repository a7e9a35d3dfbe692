// The codes the programs end with, shared by the hosts that end the process and the command line
// that documents them.
#pragma once

namespace pc {

// The codes a program ends with.
inline constexpr int kExitDone = 0;          // ended through the menus or finished an application
inline constexpr int kExitNoScreen = 1;      // no terminal, no display, or the window was closed
inline constexpr int kExitNoOutput = 1;      // the answer to --help or --version was not written
inline constexpr int kExitUsage = 2;         // an argument the program does not know
inline constexpr int kExitSignalBase = 128;  // + the signal that ended the program
// A report that could not be written ends with the DOS error number (3, 5, 101, 150, ...).

}  // namespace pc
