// Signals while the program holds the terminal. Those the program answers (end requests,
// suspend and resume, a changed window size) are passed to the host's wait through a pipe; every
// other signal whose default action ends the process (a crash among them) restores the terminal
// in the handler itself and then ends the process: with 128 + the signal, or by the default
// action where that dumps core. SIGPIPE and SIGXFSZ are ignored, so that the write fails.
#pragma once

namespace terminal {

// Installs the handlers; false when the pipe cannot be made.
bool InstallSignalHandlers();
// The pipe's read end: readable while a signal waits to be taken.
int SignalPipe();
// Whether a signal may be waiting (no system call).
bool SignalPending();
// The next signal that arrived, or 0.
int TakeSignal();
// Stops the process (SIGTSTP with its default action) until SIGCONT; the handler is back after.
void StopProcess();
// Puts the default actions back.
void RemoveSignalHandlers();

}  // namespace terminal
