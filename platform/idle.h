// When the virtual PC lets its host sleep: the one rule, and the two ways into the machine that
// every service takes. A service that polls (the keyboard's "is a key pending", the mouse
// driver's status, the display's status port) enters through PollService; every other service
// enters through WorkService.
//
// A poll lets the host sleep only when it answers as it did the last two times, with the
// program having done nothing since the first of them. Nothing means: no service worked, no
// byte of memory changed, the mouse handler did not run, no input came, and the system's own
// records (the veq_state section, where its mouse queue, its menu choices and the pointer's
// cell live) hold exactly what they held. The program is then going round its loop exactly as
// the last time, and goes on so until input comes or the time changes what a poll answers: the
// host may sleep until then. A pass that changed anything (took an event out of the system's
// mouse queue, found the pointer in a new cell) is followed by another pass before any sleep,
// so a loop does exactly what the same loop that never sleeps would do, with one exception: a
// loop that reads the status port with interrupts on is not promised the display-blank bit's
// changes at the horizontal retraces (see below). Reading the machine for a host (the display
// snapshot) changes nothing and never counts.
//
// How long the host may sleep: a poll of the keyboard or the mouse sleeps until input comes, or
// only until the next frame once the program has looked at something that changes with time
// (the clock, the status port) since that poll last slept; a read of the status port sleeps
// until the next edge of a bit the program can observe (see StatusAnswer in vga.cpp): with
// interrupts off every edge of both bits, with interrupts on the vertical retrace's edges and
// each frame's start, where the blank bit falls. A horizontal retrace lasts a few microseconds,
// which any interrupt outlasts, so on the PC too only a loop with interrupts off can count on
// seeing them; the system's own such loops turn interrupts off.
//
// Layer: the virtual PC's own (pc::detail); not for the system's code or the hosts.
#pragma once

#include <cstdint>

#include "platform/clock.h"
#include "platform/machine.h"

namespace pc::detail {

enum PollKind : uint8_t { kPollKey, kPollMouse, kPollStatus, kPollKinds };

// The way in of every service that is not a poll: lets waiting mouse events reach the handler
// and marks the program busy, so that no poll sleeps before the program has had another pass.
void WorkService();

// The way in of a poll. sample() reads what the poll answers now (into the service's own
// results) and returns what the idle rule compares; wake_at(now) is the machine time until
// which the host may sleep when nothing is new (kNoDeadline: until input; now or earlier: not
// at all). After a sleep the poll is sampled again, so the program is answered as things stand
// when it wakes.
template <typename Sample, typename WakeAt>
void PollService(PollKind kind, Sample sample, WakeAt wake_at);

// Something the program can see changed outside a service: the mouse handler ran, input came,
// a byte of memory changed.
void NoteChange();
// The program read something that changes with time (the clock, the status port).
void NoteTimeLooked();
// The deadline of a poll of the keyboard or the mouse that finds nothing new.
uint64_t InputPollWake(PollKind kind);

// Lets the host block until input or the deadline (machine time), then lets what arrived reach
// the mouse handler. Used by the polls and by the services that wait by their nature (a timed
// wait, reading a key). Returns the machine time the host's wait ended at, before the handler
// ran (which may take time of its own).
uint64_t WaitFor(uint64_t deadline_micros, WaitReason reason);

// Called by ResetMachine once the machine is cleared.
void ResetIdle();

// --- the poll's steps, for PollService ---
void EnterService();
// True when the program keeps finding this answer with nothing changed between: the host may
// sleep. Records the answer for the next poll either way.
bool FindsNothingNew(PollKind kind, uint32_t answer);
// Records the answer after a sleep, with what the sleep brought.
void RecordAnswer(PollKind kind, uint32_t answer);
// Sleeps until `wake` (machine time) or input; a machine that never sleeps (MachineConfig)
// waits only as long as one pass of the program's loop takes.
void SleepUntil(PollKind kind, uint64_t wake);

template <typename Sample, typename WakeAt>
void PollService(PollKind kind, Sample sample, WakeAt wake_at) {
  EnterService();
  if (!FindsNothingNew(kind, sample())) return;
  const uint64_t now = NowMicros();
  const uint64_t wake = wake_at(now);
  if (wake <= now) return;
  SleepUntil(kind, wake);
  RecordAnswer(kind, sample());
}

}  // namespace pc::detail
