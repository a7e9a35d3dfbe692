#include "platform/idle.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/machine_state.h"

// The linker marks the bounds of the section that holds the system's global records.
extern "C" char __start_veq_state[];
extern "C" char __stop_veq_state[];

namespace pc::detail {
namespace {

// Service calls after which a busy program lets its host look in (a test's checks, a
// terminal's input), so that a loop that never waits still cannot lock the host out.
constexpr uint32_t kBusyCallsPerLook = 4096;

// How long one pass of a polling loop lasts on a machine that never sleeps.
constexpr uint64_t kPassMicros = 50;

IdleState& I() {
  return M().Idle;
}

// The section's bounds are two distinct objects: their distance is taken as addresses.
size_t SystemStateSize() {
  return reinterpret_cast<uintptr_t>(__stop_veq_state) -
         reinterpret_cast<uintptr_t>(__start_veq_state);
}

// A change in the system's own records since the last poll counts as a change like any other.
void CompareSystemState() {
  IdleState& idle = I();
  const size_t size = SystemStateSize();
  if (std::memcmp(idle.SystemState, __start_veq_state, size) == 0) return;
  std::memcpy(idle.SystemState, __start_veq_state, size);
  ++idle.Changes;
}

}  // namespace

void NoteChange() {
  ++I().Changes;
}

void NoteTimeLooked() {
  for (bool& looked : I().LookedAtTime) looked = true;
}

void ResetIdle() {
  // Records larger than the copy could never be compared, and the program would never let its
  // host sleep (or, on a virtual clock, never see time pass): a fault of the build, stopped at
  // the first start of every program and test rather than left to burn a processor.
  if (SystemStateSize() > sizeof I().SystemState) {
    std::fprintf(stderr, "the system's records (%zu bytes) outgrow the idle rule's copy (%zu)\n",
                 SystemStateSize(), sizeof I().SystemState);
    std::abort();
  }
  // Until its first wait for input, a program may watch the time.
  NoteTimeLooked();
}

void EnterService() {
  Machine& m = M();
  DispatchMouseEvents();
  if (++m.Idle.BusyCalls >= kBusyCallsPerLook && m.TheHost) {
    m.Idle.BusyCalls = 0;
    m.Idle.Reason = WaitReason::Busy;
    m.TheHost->Wait(m.TheHost->NowMicros());
    DispatchMouseEvents();
  }
}

void WorkService() {
  EnterService();
  NoteChange();
}

// The poll's record after this answer: a repeat when it is the last answer again with nothing
// changed between.
void Record(PollRecord& p, uint32_t answer) {
  IdleState& idle = I();
  const bool repeat = p.Valid && p.Changes == idle.Changes && p.Answer == answer;
  p.Repeats = repeat ? static_cast<uint8_t>(std::min(p.Repeats + 1, 2)) : 0;
  p.Valid = true;
  p.Changes = idle.Changes;
  p.Answer = answer;
}

// A poll sleeps on its second repeat, not its first: a program that leaves one loop on this
// answer and polls in the next one is answered at once, as a loop is that never sleeps; only a
// loop that keeps going round on the answer is let sleep.
bool FindsNothingNew(PollKind kind, uint32_t answer) {
  CompareSystemState();
  PollRecord& p = I().Polls[kind];
  Record(p, answer);
  return p.Repeats >= 2;
}

void RecordAnswer(PollKind kind, uint32_t answer) {
  CompareSystemState();
  Record(I().Polls[kind], answer);
}

uint64_t InputPollWake(PollKind kind) {
  bool& looked = I().LookedAtTime[kind];
  const uint64_t wake = looked ? NextFrameMicros() : kNoDeadline;
  looked = false;
  return wake;
}

void SleepUntil(PollKind kind, uint64_t wake) {
  if (M().Config.NeverSleeps) wake = std::min(wake, NowMicros() + kPassMicros);
  WaitFor(wake, kind == kPollStatus ? WaitReason::Retrace : WaitReason::Input);
}

uint64_t WaitFor(uint64_t deadline_micros, WaitReason reason) {
  Machine& m = M();
  m.Idle.BusyCalls = 0;
  m.Idle.Reason = reason;
  if (m.TheHost)
    m.TheHost->Wait(deadline_micros == kNoDeadline ? kNoDeadline : deadline_micros + m.StartMicros);
  const uint64_t woke = NowMicros();
  DispatchMouseEvents();
  return woke;
}

}  // namespace pc::detail

namespace pc {

WaitReason CurrentWaitReason() {
  return detail::M().Idle.Reason;
}

}  // namespace pc
