// The keyboard buffer: keys as (character, scan code) pairs, as the PC's BIOS keeps them. It
// holds 15 keys, as the PC's does: a key typed while it is full is dropped, and the host sounds
// the PC's beep for it. Pasted text waits in a queue of its own, which fills the buffer again as
// the program takes keys, so that a paste arrives whole; keys typed while pasted keys wait (in
// the queue or still in the buffer) queue behind them, in the order they came. Hosts put keys
// in; the console takes them.
#pragma once

#include <cstdint>

#include "platform/buffer_sizes.h"

namespace pc {

// The PC's beep for a key dropped from a full buffer: short and high.
constexpr uint16_t kKeyDroppedHz = 1760;
constexpr uint16_t kKeyDroppedMs = 80;

// Hosts: a key typed. An extended key has character 0 and its scan code; an ordinary key its
// character and (where known) scan code. False when the key was dropped because the buffer (or,
// behind a paste, the paste queue) is full: the host sounds the beep then.
bool PushKey(uint8_t character, uint8_t scan_code);
// Hosts: a key of pasted text. False when the paste queue is full and the key is dropped.
bool PushPastedKey(uint8_t character, uint8_t scan_code);
// The bits of the BIOS shift flags byte at 0040:0017 that hosts report.
constexpr uint8_t kRightShiftFlag = 0x01, kLeftShiftFlag = 0x02, kCtrlFlag = 0x04, kAltFlag = 0x08;
// Hosts: the BIOS shift flags byte at 0040:0017.
void SetShiftFlags(uint8_t flags);
// Number of keys waiting, in the buffer and in the paste queue.
int KeysWaiting();
// How many times the program has flushed the keyboard: a host drops the rest of a paste that
// a flush cut, as the flush would have dropped it had it all come.
uint32_t KeyboardFlushes();

}  // namespace pc
