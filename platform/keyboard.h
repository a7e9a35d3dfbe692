// The keyboard buffer: keys as (character, scan code) pairs, as the PC's BIOS keeps them, with
// room for 512 keys so that pasted text is not lost. Hosts put keys in; the console takes them.
#pragma once

#include <cstdint>

namespace pc {

constexpr int kKeyBufferSize = 512;

// Hosts: a key typed. An extended key has character 0 and its scan code; an ordinary key its
// character and (where known) scan code. A key is dropped when the buffer is full.
void PushKey(uint8_t character, uint8_t scan_code);
// Hosts: the BIOS shift flags byte at 0040:0017.
void SetShiftFlags(uint8_t flags);
// Number of keys waiting in the buffer (tests).
int KeysWaiting();

}  // namespace pc
