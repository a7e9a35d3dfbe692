/*
 * Guest memory access by segment and offset goes through one byte reader and one byte writer,
 * which choose between plain RAM and font plane 2 for the A000h window. Writes end in a store that
 * tells the idle rule when a byte really changed. The direct RAM pointers at the end bypass both
 * steps.
 */
#include "platform/memory.h"

#include "platform/machine_state.h"
#include "platform/vga.h"

namespace pc {
namespace {

constexpr uint32_t kWindowStart = 0xA0000;
// Exclusive end: the window spans 65536 bytes, exactly the size of Plane2, so the subtracted index
// stays in range.
constexpr uint32_t kWindowEnd = 0xB0000;

bool InGraphicsWindow(uint32_t linear) {
  return linear >= kWindowStart && linear < kWindowEnd;
}

uint8_t ReadByte(uint32_t linear) {
  if (InGraphicsWindow(linear)) {
    // With plane 2 not mapped nothing answers at A000h, and the bus reads high.
    if (!Plane2MappedForRead()) return 0xFF;
    return detail::M().Vga.Plane2[linear - kWindowStart];
  }
  return detail::M().Ram[linear];
}

// A byte that changes is a change the program's next poll must not sleep through.
void Store(uint8_t& byte, uint8_t value) {
  // Rewriting the same value does not count, so a polling loop that redraws an unchanged screen
  // can still sleep.
  if (byte == value) return;
  byte = value;
  detail::NoteChange();
}

void WriteByte(uint32_t linear, uint8_t value) {
  if (InGraphicsWindow(linear)) {
    if (Plane2MappedForWrite()) Store(detail::M().Vga.Plane2[linear - kWindowStart], value);
    // With the plane unmapped the write is dropped; it does not fall through to the RAM beneath.
    return;
  }
  Store(detail::M().Ram[linear], value);
}

}  // namespace

uint8_t PeekB(uint16_t seg, uint16_t off) {
  return ReadByte(Linear(seg, off));
}

void PokeB(uint16_t seg, uint16_t off, uint8_t value) {
  WriteByte(Linear(seg, off), value);
}

uint16_t PeekW(uint16_t seg, uint16_t off) {
  uint8_t lo = ReadByte(Linear(seg, off));
  // At offset FFFFh the high byte comes from offset 0 of the same segment.
  uint8_t hi = ReadByte(Linear(seg, static_cast<uint16_t>(off + 1)));
  return static_cast<uint16_t>(lo | (hi << 8));
}

void PokeW(uint16_t seg, uint16_t off, uint16_t value) {
  WriteByte(Linear(seg, off), static_cast<uint8_t>(value & 0xFF));
  WriteByte(Linear(seg, static_cast<uint16_t>(off + 1)), static_cast<uint8_t>(value >> 8));
}

void CopyToMemory(uint16_t seg, uint16_t off, const void* src, size_t count) {
  const uint8_t* bytes = static_cast<const uint8_t*>(src);
  for (size_t i = 0; i < count; ++i)
    WriteByte(Linear(seg, static_cast<uint16_t>(off + i)), bytes[i]);
}

const uint8_t* RamAt(uint32_t linear) {
  return &detail::M().Ram[linear & 0xFFFFF];
}
uint8_t* MutableRamAt(uint32_t linear) {
  // Writes through this pointer skip Store, so they do not call NoteChange.
  return &detail::M().Ram[linear & 0xFFFFF];
}

}  // namespace pc
