// I/O ports of the virtual PC and the interrupt flag.
//
// Ports: 3DAh input status (bit 3 vertical retrace, bit 0 display not drawing), the DAC (3C7h
// read index, 3C8h write index, 3C9h data), the sequencer (3C4h/3C5h) and the graphics
// controller (3CEh/3CFh). A 16-bit write to an index port writes the index (low byte) and the
// register (high byte), as on the hardware.
#pragma once

#include <cstdint>

namespace pc {

constexpr uint16_t kInputStatusPort = 0x3DA;
constexpr uint8_t kStatusDisplayBlank = 0x01;     // not drawing: a horizontal or vertical retrace
constexpr uint8_t kStatusVerticalRetrace = 0x08;  // in the vertical retrace
constexpr uint16_t kDacReadIndexPort = 0x3C7;     // read: the DAC's state
constexpr uint16_t kDacWriteIndexPort = 0x3C8;
constexpr uint16_t kDacDataPort = 0x3C9;
constexpr uint16_t kSequencerIndexPort = 0x3C4;
constexpr uint16_t kSequencerDataPort = 0x3C5;
constexpr uint16_t kGraphicsIndexPort = 0x3CE;
constexpr uint16_t kGraphicsDataPort = 0x3CF;
constexpr uint16_t kCrtcIndexPort = 0x3D4;

uint8_t PortIn(uint16_t port);
void PortOut(uint16_t port, uint8_t value);
void PortOutW(uint16_t port, uint16_t value);

// CLI / STI / PUSHF. While the flag is clear the mouse driver does not call its handler.
void DisableInterrupts();
void EnableInterrupts();
bool InterruptFlag();
void SetInterruptFlag(bool enabled);

}  // namespace pc
