// The virtual PC's internal state, shared by the platform's own files. Not for the system's code.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/buffer_sizes.h"
#include "platform/host.h"
#include "platform/idle.h"
#include "platform/machine.h"
#include "platform/registers.h"

namespace pc::detail {

struct VgaState {
  uint8_t Dac[768];
  uint8_t DacWriteIndex, DacWriteComponent;
  uint8_t DacReadIndex, DacReadComponent;
  uint8_t SequencerIndex;
  uint8_t Sequencer[8];
  uint8_t GraphicsIndex;
  uint8_t Graphics[16];
  uint8_t AttributePalette[16];
  uint8_t Plane2[65536];
};

struct KeyboardState {
  uint16_t Ring[kKeyBufferSize];  // the BIOS buffer: character in the low byte, scan code in the
                                  // high byte
  int Head;                       // next key to take
  int Count;
  int PastedInBuffer;               // how many of them, the last ones, came through the paste queue
  uint16_t Paste[kPasteQueueSize];  // pasted keys (and keys typed behind them) waiting for room
  int PasteHead;
  int PasteCount;
  uint32_t Flushes;  // keyboard flushes since the start
};

struct ConsoleState {
  bool BreakCheck;
  uint8_t TextAttr;
  bool ScanPending;  // the second byte of an extended key waits
  uint8_t PendingScan;
};

struct HandlerCall {
  uint16_t Conditions, X, Y, Buttons;
};

struct MouseDriverState {
  int X, Y;  // exact position in driver units
  int MinX, MaxX, MinY, MaxY;
  int Granularity;  // positions read back rounded down to multiples of this
  uint8_t Buttons;
  uint16_t PressCount[3], ReleaseCount[3];
  int LastPressX[3], LastPressY[3], LastReleaseX[3], LastReleaseY[3];
  FarProc Handler;
  uint16_t HandlerMask;
  bool HaveReport;
  int ReportX, ReportY;  // last host report, 640 x 400
  HandlerCall Pending[64];
  int PendingHead, PendingCount;
};

// The system's records (its veq_state section, the report's text included) the idle rule keeps a
// copy of; a program whose records do not fit stops at its start.
constexpr size_t kSystemStateCapacity = 32768;

// What a poll found when it last answered.
struct PollRecord {
  bool Valid;
  uint64_t Changes;  // IdleState::Changes then
  uint32_t Answer;
  uint8_t Repeats;  // how many polls before it in a row found the same with nothing changed
};

// The idle rule's own (platform/idle.cpp).
struct IdleState {
  uint64_t Changes;  // services that worked and changes the program could see, counted
  PollRecord Polls[kPollKinds];
  // The system's records as the last poll found them.
  uint8_t SystemState[kSystemStateCapacity];
  // For each poll of input: the program has read the clock or the status port since that poll
  // last slept, so what its loop finds may change with time alone.
  bool LookedAtTime[kPollKinds];
  uint32_t BusyCalls;  // service calls since the host last had the turn
  WaitReason Reason;   // why the program waits now
};

struct FileState {
  int ErrorNumber;                        // DOS error of the last failed file operation
  char Message[kFilePathSize * 2 + 100];  // the host's description of it
  // The temporary file while it is being written, removed by every way out before it is whole
  // (a signal handler's included: plain static storage).
  char TempName[kFilePathSize + 16];
  char CompletedName[80];                        // the file last written whole and closed, as bound
  char CompletedPath[4096 + kFilePathSize + 1];  // and its full path
  bool Delivered;  // a report was delivered whole into the machine's folder
};

struct Machine {
  Host* TheHost;
  MachineConfig Config;
  uint64_t StartMicros;
  uint8_t Ram[1 << 20];
  VgaState Vga;
  KeyboardState Keyboard;
  ConsoleState Console;
  MouseDriverState Mouse;
  FileState File;
  bool InterruptFlag;
  bool InHandler;
  IdleState Idle;
};

Machine& M();

// Calls the mouse driver's handler for events waiting, when interrupts allow.
void DispatchMouseEvents();

// The input status register (3DAh) as it stands at a moment, and when its retrace bit next
// changes.
uint8_t ReadInputStatus(uint64_t micros);
uint64_t NextRetraceChange(uint64_t now);
// When the display-blank bit next changes.
uint64_t NextBlankChange(uint64_t now);

void ResetVga();
void ResetMouseDriver();

// The keyboard buffer as the BIOS and DOS take from it: a key waiting, the next key (character
// in the low byte, scan code in the high byte), and emptying it.
bool KeyWaiting();
uint16_t TakeKey();
void FlushKeys();

}  // namespace pc::detail
