// The BIOS data area at 0040:0000: the offsets of the bytes this machine's BIOS keeps and the
// system or its hosts read, named once. Each is a byte unless it says a word.
#pragma once

#include <cstdint>

#include "platform/memory.h"

namespace pc::bda {

constexpr uint16_t kShiftFlags = 0x17;       // keyboard shift flags
constexpr uint16_t kVideoMode = 0x49;        // current video mode
constexpr uint16_t kColumns = 0x4A;          // word: text columns
constexpr uint16_t kPageSize = 0x4C;         // word: bytes of one display page
constexpr uint16_t kCursorColumn = 0x50;     // page 0's cursor column; page p at 50h + 2p
constexpr uint16_t kCursorRow = 0x51;        // page 0's cursor row; page p at 51h + 2p
constexpr int kCursorPages = 8;              // the pages that keep a cursor position
constexpr uint16_t kCursorEndLine = 0x60;    // the cursor shape's last scan line
constexpr uint16_t kCursorStartLine = 0x61;  // the cursor shape's first scan line
constexpr uint16_t kActivePage = 0x62;       // the display page shown
constexpr uint16_t kCrtcPort = 0x63;         // word: the CRT controller's index port
constexpr uint16_t kRowsMinusOne = 0x84;     // text rows - 1 (0 on a BIOS that keeps none)
constexpr uint16_t kCharHeight = 0x85;       // scan lines per character (0 where not kept)

// The cursor position bytes of display page `page` (0 to 7).
constexpr uint16_t CursorColumnOf(int page) {
  return static_cast<uint16_t>(kCursorColumn + (page & 7) * 2);
}
constexpr uint16_t CursorRowOf(int page) {
  return static_cast<uint16_t>(kCursorRow + (page & 7) * 2);
}

inline uint8_t Byte(uint16_t offset) {
  return PeekB(kBiosDataSegment, offset);
}
inline void SetByte(uint16_t offset, uint8_t value) {
  PokeB(kBiosDataSegment, offset, value);
}

}  // namespace pc::bda
