// The virtual PC's 1 MiB of memory, addressed by segment and offset. The VGA decides what the
// A000h window reaches (plane 2 of the font memory, or nothing); everything else is plain RAM.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc {

constexpr uint16_t kBiosDataSegment = 0x0040;
constexpr uint16_t kColourTextSegment = 0xB800;
constexpr uint16_t kMonoTextSegment = 0xB000;
constexpr uint16_t kGraphicsSegment = 0xA000;

// The interrupt vector table at 0000:0000: the vector of interrupt n at offset 4n, its offset
// word first, then its segment word.
constexpr uint16_t kVectorSegment = 0x0000;
constexpr uint16_t VectorOffset(uint8_t interrupt) {
  return static_cast<uint16_t>(interrupt * 4);
}
constexpr uint8_t kMouseInterrupt = 0x33;

// The text screen of modes 3 and 7: 80 x 25 cells, each a character byte and its attribute.
constexpr int kTextColumns = 80;
constexpr int kTextRows = 25;
constexpr int kTextCells = kTextColumns * kTextRows;
constexpr int kTextBytes = kTextCells * 2;  // 4000

// Linear address of seg:off, wrapped at 1 MiB as on an 8086.
constexpr uint32_t Linear(uint16_t seg, uint16_t off) {
  return ((static_cast<uint32_t>(seg) << 4) + off) & 0xFFFFF;
}

uint8_t PeekB(uint16_t seg, uint16_t off);
void PokeB(uint16_t seg, uint16_t off, uint8_t value);
// 16-bit access, low byte first: two byte accesses within one platform call, so a mouse handler
// (called only between platform calls) never sees half a cell.
uint16_t PeekW(uint16_t seg, uint16_t off);
void PokeW(uint16_t seg, uint16_t off, uint16_t value);
// A block copy (the offset wraps within the segment).
void CopyToMemory(uint16_t seg, uint16_t off, const void* src, size_t count);

// Direct view of RAM for hosts and tests (not through the A000h window).
const uint8_t* RamAt(uint32_t linear);
uint8_t* MutableRamAt(uint32_t linear);
// The kTextBytes of the colour text screen.
inline const uint8_t* TextMemory() {
  return RamAt(Linear(kColourTextSegment, 0));
}

}  // namespace pc
