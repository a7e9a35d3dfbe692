// The whole virtual PC: its start state, the host that drives it, and a run of a program on it.
//
// Layer: the virtual PC (platform/, library veq_platform), the lowest; it includes nothing
// above it, no host included. The system calls it through memory, ports and interrupts; the
// hosts (hosts/headless, hosts/terminal, hosts/window, hosts/web) drive it through host.h, show
// what it holds through one display snapshot (display.h) and give it keys from one table
// (pc_keys.h).
#pragma once

#include <cstdint>

#include "platform/host.h"

// Marks a global record of the system's own code. All of them live in one section that is
// zeroed before every run, so that each run (and each test) starts from zero state.
#define VEQ_STATE __attribute__((section("veq_state")))

namespace pc {

struct MachineConfig {
  bool MousePresent = false;  // a mouse driver is installed (0000:00CC non-zero)
  // The display adapter answers the display-combination (1Ah) and EGA-information (12h, BL=10h)
  // queries as a VGA with a colour display. A host without a loadable font says no, so that the
  // mouse handling chooses the attribute pointer; 1Ch still answers as a VGA.
  bool VgaDisplayQueries = true;
  // False makes the adapter a CGA: none of the EGA/VGA queries (1Ch, 12h, 1Ah) answers.
  bool EgaOrVga = true;
  // The DESQview multitasker is running (its installation check answers).
  bool Multitasker = false;
  // The program's current directory, where its files are; none: the process's own.
  const char* Directory = nullptr;
  // For tests: the host is never let sleep. A poll that finds nothing new waits only as long as
  // one pass of a polling loop takes, as the same loop on a machine that never sleeps.
  bool NeverSleeps = false;
  // The folder every completed report is delivered into under a new name of its own
  // (platform/delivery.h), an absolute path; none: the report is VEQ.APP in Directory.
  const char* DeliverTo = nullptr;
};

// Thrown by EndProgram and by a failed file check; caught by RunProgram.
struct ProgramEnd {
  int ExitCode;
};

// Why the program waits at this moment (for hosts and tests).
enum class WaitReason : uint8_t {
  Busy,     // not waiting: a busy program lets the host look in
  Time,     // a timed wait (Delay)
  Retrace,  // waiting for the display's retrace
  Input,    // polling the keyboard or the mouse and finding nothing new
};
WaitReason CurrentWaitReason();

// Resets the machine to its start state under this host: memory zeroed, the BIOS data area for
// colour text mode 3 (80 x 25, 16-line characters), the standard VGA colours, plane 2 holding a
// code page 437 font, an empty keyboard buffer, the mouse driver as configured.
void ResetMachine(Host& host, const MachineConfig& config);

// Resets the machine, zeroes the system's state, prepares the console and runs entry until the
// program ends. Returns its exit code.
int RunProgram(Host& host, const MachineConfig& config, void (*entry)());

Host& CurrentHost();

}  // namespace pc
