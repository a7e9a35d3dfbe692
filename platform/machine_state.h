// The virtual PC's internal state, shared by the platform's own files. Not for the system's code.
#pragma once

#include <cstdint>

#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/registers.h"
#include "platform/text_file.h"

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

enum PollKind { kPollKey, kPollRetrace, kPollMouse, kPollKinds };

struct PollRecord {
  bool Valid;
  uint64_t Activity;
  uint32_t Answer;
};

struct FileState {
  int ErrorNumber;                        // DOS error of the last failed file operation
  char Message[kFilePathSize * 2 + 100];  // the host's description of it
  // The temporary file while it is being written, removed by every way out before it is whole
  // (a signal handler's included: plain static storage).
  char TempName[kFilePathSize + 16];
  char CompletedName[80];                        // the file last written whole and closed, as bound
  char CompletedPath[4096 + kFilePathSize + 1];  // and its full path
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
  uint64_t Activity;
  PollRecord Polls[kPollKinds];
  uint64_t LastRetraceRead;  // time of the last read of 3DAh
  uint64_t SeenRetrace;      // number (+1) of the last vertical retrace a read reported
  uint64_t MemoryTouches;    // reads and writes of memory, counted
  uint64_t TouchesAtStatus;  // MemoryTouches at the last read of 3DAh
  uint8_t BlankRises;        // display-blank rises seen by reads of 3DAh with nothing done between
  bool LastBlank;            // the display-blank bit of the last read of 3DAh
  // For each poll of input: the program has read the clock or the status port since that poll
  // last waited, so what its polls answer may change with time alone.
  bool LookedAtTime[kPollKinds];
  uint32_t BusyCalls;  // service calls since the host last had the turn
  WaitReason Reason;   // why the program waits now
};

Machine& M();

// Every service of the virtual PC starts here: lets a waiting mouse event reach the handler.
void Service();
// Something changed that a polling program could see.
inline void NoteActivity() {
  ++M().Activity;
}
// True when a poll finds exactly what it found last time with nothing else happening between:
// the program is idle and may be put to sleep.
bool PollIsIdle(PollKind kind, uint32_t answer);
// Lets the host block until input or the deadline, then dispatches what arrived.
void WaitFor(uint64_t deadline_micros, WaitReason reason);
// The program reads something that changes with time (the clock, the status port).
inline void NoteTimeLooked() {
  for (bool& looked : M().LookedAtTime) looked = true;
}
// An idle poll of the keyboard or the mouse: when the program has looked at nothing that
// changes with time since this poll last waited, only input can change what its loop finds,
// and the host may sleep until input comes; else it wakes at the next frame, as a loop that
// watches the time needs. (Each poll keeps its own mark, so that in a loop that reads the
// keyboard, the mouse and the clock, neither input poll sleeps through the clock.)
void WaitForInput(PollKind kind);
// Calls the mouse driver's handler for events waiting, when interrupts allow.
void DispatchMouseEvents();

// The input status register (3DAh) as read now, and when its retrace bit next changes.
uint8_t ReadInputStatus();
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
