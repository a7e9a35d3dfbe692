// The terminal's settings and modes as start-up found them, and the way back to them from every
// way out: a normal end, a signal, a crash. Each mode switched on is recorded with the sequence
// that switches it off; a restore replays them, last first, and puts the saved line settings
// back. The restore is async-signal-safe, so that a crash handler can run it.
#pragma once

#include <cstddef>

namespace terminal {

// Saves the line settings of in_fd and puts it into raw mode: no echo, no line editing, no
// signals from keys (Ctrl-C, Ctrl-Z and Ctrl-\ arrive as characters), no output processing.
// False when in_fd has no terminal settings.
bool EnterRawMode(int in_fd, int out_fd);
// Raw mode again after a suspension (the saved settings stay those of the first start).
void ReenterRawMode();
// Writes on now, and records off as the way back.
void SwitchOn(const char* on, const char* off);
// The same for a push onto one of the terminal's stacks (its window titles), whose off pops it:
// a resume pushes again only after a suspension popped it, so that pushes and pops pair up
// however the program was stopped.
void PushOn(const char* on, const char* off);
// Records a sequence for the way back without writing anything now.
void RecordRestore(const char* off);
// Replays the recorded sequences, last first, drops unread input, and puts the saved line
// settings and file status flags back. Async-signal-safe, and bounded in time even when the
// terminal takes no output. Every way out (a normal end, an end request, any signal that ends
// the process, a crash) and a suspension go through it; a new thing to put back is recorded
// with RecordRestore (or SwitchOn), not added to the callers. The records stay, so that a
// resume can switch the same modes on again (SwitchOnAgain).
void RestoreTerminal();
// The parts of RestoreTerminal: output waits bounded, the modes off, the line settings back.
// Once output waits are bounded, the modes go off in place of the output not yet sent.
void SwitchOff();
void RestoreSettings();
// From now until RestoreSettings, writes to the terminal that find it full wait at most a
// tenth of a second all together, and one blocked now returns: the program is ending.
// Async-signal-safe.
void BoundOutputWaits();
// Whether a bounded write gave up: the terminal takes no output.
bool OutputLost();
// After a resume: writes the recorded modes' "on" sequences again, in their first order (the
// pushes only where the suspension popped them).
void SwitchOnAgain();
// Forgets the records (after the final restore).
void ForgetModes();
bool TerminalTaken();

// write() of all bytes, retrying after signals; gives up on errors and says so with false.
// Async-signal-safe.
bool WriteAll(int fd, const char* data, size_t count);

}  // namespace terminal
