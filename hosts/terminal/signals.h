// Signals while the program holds the terminal. Those the program answers (end requests,
// suspend and resume, a changed window size) are passed to the host's wait through a pipe; the
// stopping signals SIGTSTP, SIGTTIN and SIGTTOU all suspend it, the terminal given back; every
// other signal whose default action ends the process (a crash among them) restores the terminal
// in the handler itself (and removes a report's unfinished temporary file) and then ends the
// process: with 128 + the signal, or by the default action where that dumps core. SIGPIPE and
// SIGXFSZ are ignored, so that the write fails.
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
// Whether an end request (SIGTERM, SIGHUP, SIGINT, SIGQUIT) waits to be taken: no more input
// is read or acted on then.
bool EndRequested();
// Stops the process by sig's default action until SIGCONT; the handler is back after. False
// when it was not stopped (an orphaned process group ignores stops).
bool StopProcess(int sig);
// While the process is in the background of its terminal (fd), stopped as SIGTTOU stops it, as
// a terminal program is, until it is in the foreground: so that it never takes the terminal
// from the background.
void AwaitForeground(int fd);
// Puts the default actions back.
void RemoveSignalHandlers();

}  // namespace terminal
