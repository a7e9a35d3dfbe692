#include "platform/machine.h"

#include <cstdint>
#include <cstring>

#include "platform/bios_data_area.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/machine_state.h"
#include "platform/memory.h"
#include "platform/ports.h"

// The linker marks the bounds of the section that holds the system's global records.
extern "C" char __start_veq_state[];
extern "C" char __stop_veq_state[];

namespace {

// Keeps the section present even in a program with no system records of its own.
__attribute__((used)) VEQ_STATE char g_state_anchor;

pc::detail::Machine g_machine;

// The machine's large memories (its RAM, the font plane, the paste queue) start at zero in a
// fresh process, as static storage does: the first reset leaves them alone, so that only the
// pages a run uses become resident. Later resets clear what the runs before them left.
bool g_reset_before = false;

void ClearMachine() {
  pc::detail::Machine& m = g_machine;
  char* at = reinterpret_cast<char*>(&m);
  char* const end = at + sizeof m;
  if (g_reset_before) {
    std::memset(at, 0, sizeof m);
    return;
  }
  g_reset_before = true;
  struct Span {
    void* Start;
    size_t Size;
  };
  // In the order they lie in the machine.
  const Span fresh[] = {{m.Ram, sizeof m.Ram},
                        {m.Vga.Plane2, sizeof m.Vga.Plane2},
                        {m.Keyboard.Paste, sizeof m.Keyboard.Paste}};
  for (const Span& span : fresh) {
    char* start = static_cast<char*>(span.Start);
    std::memset(at, 0, static_cast<size_t>(start - at));
    at = start + span.Size;
  }
  std::memset(at, 0, static_cast<size_t>(end - at));
}

void InitBiosDataArea() {
  using namespace pc::bda;
  using pc::kBiosDataSegment;
  SetByte(kVideoMode, 3);
  pc::PokeW(kBiosDataSegment, kColumns, pc::kTextColumns);
  pc::PokeW(kBiosDataSegment, kPageSize, 4096);
  SetByte(kCursorColumn, 0);
  SetByte(kCursorRow, 0);
  SetByte(kCursorEndLine, 7);
  SetByte(kCursorStartLine, 6);
  SetByte(kActivePage, 0);
  pc::PokeW(kBiosDataSegment, kCrtcPort, pc::kCrtcIndexPort);
  SetByte(kRowsMinusOne, pc::kTextRows - 1);
  SetByte(kCharHeight, 16);
  SetByte(kShiftFlags, 0);
}

}  // namespace

namespace pc {
namespace detail {

Machine& M() {
  return g_machine;
}

}  // namespace detail

void ResetMachine(Host& host, const MachineConfig& config) {
  ClearMachine();
  g_machine.TheHost = &host;
  g_machine.Config = config;
  g_machine.StartMicros = host.NowMicros();
  g_machine.InterruptFlag = true;
  detail::ResetIdle();
  InitBiosDataArea();
  // A mouse driver hooks interrupt 33h: the offset half of its vector is non-zero.
  if (config.MousePresent) {
    const uint16_t vector = VectorOffset(kMouseInterrupt);
    PokeW(kVectorSegment, vector, 0x0110);
    PokeW(kVectorSegment, static_cast<uint16_t>(vector + 2), 0xC800);
  }
  // The screen as DOS leaves it: blank, light grey on black.
  for (uint16_t off = 0; off < kTextBytes; off += 2) PokeW(kColourTextSegment, off, 0x0720);
  g_machine.Console.TextAttr = 0x07;
  g_machine.Console.BreakCheck = true;
  detail::ResetVga();
  detail::ResetMouseDriver();
}

int RunProgram(Host& host, const MachineConfig& config, void (*entry)()) {
  ResetMachine(host, config);
  // The section's bounds are two distinct objects: their distance is taken as addresses.
  std::memset(__start_veq_state, 0,
              reinterpret_cast<uintptr_t>(__stop_veq_state) -
                  reinterpret_cast<uintptr_t>(__start_veq_state));
  PrepareConsole();
  try {
    entry();
  } catch (const ProgramEnd& end) {
    return end.ExitCode;
  }
  return 0;
}

Host& CurrentHost() {
  return *g_machine.TheHost;
}

}  // namespace pc
