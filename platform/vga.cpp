#include "platform/vga.h"

#include <algorithm>
#include <cstring>

#include "platform/clock.h"
#include "platform/machine_state.h"
#include "platform/ports.h"

namespace pc {
namespace detail {

extern const uint8_t kCp437Font[256][16];

// The VGA's start state in colour text mode 3.
void ResetVga() {
  VgaState& v = M().Vga;
  // DAC entries 0..63: the 64 EGA colours, each bit pair of rgbRGB giving 2/3 and 1/3.
  for (int i = 0; i < 64; ++i) {
    auto level = [i](int primary_bit, int secondary_bit) {
      return static_cast<uint8_t>(((i >> primary_bit) & 1) * 42 + ((i >> secondary_bit) & 1) * 21);
    };
    v.Dac[i * 3 + 0] = level(2, 5);
    v.Dac[i * 3 + 1] = level(1, 4);
    v.Dac[i * 3 + 2] = level(0, 3);
  }
  static constexpr uint8_t kAttributePalette[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                                    0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
  std::memcpy(v.AttributePalette, kAttributePalette, sizeof kAttributePalette);
  v.Sequencer[0] = 0x03;
  v.Sequencer[1] = 0x00;
  v.Sequencer[2] = 0x03;  // map mask: planes 0 and 1 (characters and attributes)
  v.Sequencer[3] = 0x00;
  v.Sequencer[4] = 0x02;  // memory mode: odd/even addressing
  v.Graphics[4] = 0x00;   // read map select
  v.Graphics[5] = 0x10;   // mode: odd/even
  v.Graphics[6] = 0x0E;   // miscellaneous: B800h, 32 KiB, chained odd/even
  v.Graphics[8] = 0xFF;   // bit mask
  // Character set 0 of plane 2: 32 bytes per code, the first 16 lines used.
  for (int code = 0; code < 256; ++code) std::memcpy(&v.Plane2[code * 32], kCp437Font[code], 16);
}

}  // namespace detail

const uint8_t* DacColours() {
  return detail::M().Vga.Dac;
}

uint32_t DacEntryRgb(const uint8_t* dac, int index) {
  const uint8_t* rgb = dac + (index & 0xFF) * 3;
  auto eight = [](uint8_t six) { return static_cast<uint32_t>((six & 63) * 255 / 63); };
  return (eight(rgb[0]) << 16) | (eight(rgb[1]) << 8) | eight(rgb[2]);
}

uint8_t AttributePaletteEntry(int colour) {
  return detail::M().Vga.AttributePalette[colour & 15];
}

uint32_t AttributeColourRgb(int colour) {
  return DacEntryRgb(DacColours(), AttributePaletteEntry(colour));
}

const uint8_t* FontPlane() {
  return detail::M().Vga.Plane2;
}
uint8_t* MutableFontPlane() {
  return detail::M().Vga.Plane2;
}

namespace {

// Memory map select (miscellaneous register bits 2-3) = 1: A0000h-AFFFFh, 64 KiB.
bool WindowAtA000() {
  return ((detail::M().Vga.Graphics[6] >> 2) & 3) == 1;
}
// Sequencer memory mode bit 2 set: odd/even addressing off, planes addressed one by one.
bool SequentialPlanes() {
  return (detail::M().Vga.Sequencer[4] & 0x04) != 0;
}

}  // namespace

bool Plane2MappedForRead() {
  const detail::VgaState& v = detail::M().Vga;
  return WindowAtA000() && SequentialPlanes() && (v.Graphics[4] & 3) == 2 &&
         (v.Graphics[5] & 0x10) == 0;
}

bool Plane2MappedForWrite() {
  return WindowAtA000() && SequentialPlanes() && (detail::M().Vga.Sequencer[2] & 0x0F) == 0x04;
}

uint8_t SequencerRegister(int index) {
  return detail::M().Vga.Sequencer[index & 7];
}
uint8_t GraphicsRegister(int index) {
  return detail::M().Vga.Graphics[index & 15];
}

namespace {

// What a read of the status port answers, for the idle rule: the vertical retrace under way
// (each one its own, by its frame) and, while interrupts are off, the display-blank bit. The
// blank bit changes twice a scan line; a loop can hold on to a horizontal retrace, which lasts
// a few microseconds, only with interrupts off, as any interrupt would outlast it (the
// system's own such loops turn them off). With interrupts on, the host sleeps through the
// horizontal retraces and wakes at the vertical retrace's edges and at each frame's start, where
// the blank bit falls: a loop sees it clear once a frame and set in the retrace, never stuck.
uint32_t StatusAnswer(uint8_t value, uint64_t micros) {
  uint32_t answer = 0;
  if (value & kStatusVerticalRetrace)
    answer = static_cast<uint32_t>(micros / kFrameMicros) << 2 | 2;
  if (!InterruptFlag() && (value & kStatusDisplayBlank)) answer |= 1;
  return answer;
}

// The next moment a bit the program can observe changes.
uint64_t NextStatusEdge(uint64_t now) {
  const uint64_t retrace = detail::NextRetraceChange(now);
  if (!InterruptFlag()) return std::min(retrace, detail::NextBlankChange(now));
  return std::min(retrace, now - now % kFrameMicros + kFrameMicros);
}

// A read that slept until an edge is the read at that edge: a host wakes a little late (a real
// one always does), and the program polling on a machine that never sleeps would have read the
// port there. Every other read tells the port as it stands at the moment of reading.
uint8_t ReadStatusPort() {
  detail::NoteTimeLooked();
  uint8_t value = 0;
  uint64_t edge = kNoDeadline;
  detail::PollService(
      detail::kPollStatus,
      [&value, &edge] {
        const uint64_t at = std::min(NowMicros(), edge);
        value = detail::ReadInputStatus(at);
        return StatusAnswer(value, at);
      },
      [&edge](uint64_t now) { return edge = NextStatusEdge(now); });
  return value;
}

}  // namespace

uint8_t PortIn(uint16_t port) {
  if (port == kInputStatusPort) return ReadStatusPort();
  detail::WorkService();
  detail::VgaState& v = detail::M().Vga;
  switch (port) {
    case kDacReadIndexPort:
      return v.DacReadComponent ? 0x00 : 0x03;
    case kDacWriteIndexPort:
      return v.DacWriteIndex;
    case kDacDataPort: {
      uint8_t value = v.Dac[v.DacReadIndex * 3 + v.DacReadComponent];
      if (++v.DacReadComponent == 3) {
        v.DacReadComponent = 0;
        ++v.DacReadIndex;
      }
      return value;
    }
    case kSequencerIndexPort:
      return v.SequencerIndex;
    case kSequencerDataPort:
      return v.Sequencer[v.SequencerIndex & 7];
    case kGraphicsIndexPort:
      return v.GraphicsIndex;
    case kGraphicsDataPort:
      return v.Graphics[v.GraphicsIndex & 15];
    default:
      return 0xFF;
  }
}

void PortOut(uint16_t port, uint8_t value) {
  detail::WorkService();
  detail::VgaState& v = detail::M().Vga;
  switch (port) {
    case kDacReadIndexPort:
      v.DacReadIndex = value;
      v.DacReadComponent = 0;
      break;
    case kDacWriteIndexPort:
      v.DacWriteIndex = value;
      v.DacWriteComponent = 0;
      break;
    case kDacDataPort:
      v.Dac[v.DacWriteIndex * 3 + v.DacWriteComponent] = value & 63;
      if (++v.DacWriteComponent == 3) {
        v.DacWriteComponent = 0;
        ++v.DacWriteIndex;
      }
      break;
    case kSequencerIndexPort:
      v.SequencerIndex = value;
      break;
    case kSequencerDataPort:
      v.Sequencer[v.SequencerIndex & 7] = value;
      break;
    case kGraphicsIndexPort:
      v.GraphicsIndex = value;
      break;
    case kGraphicsDataPort:
      v.Graphics[v.GraphicsIndex & 15] = value;
      break;
    default:
      break;
  }
}

void PortOutW(uint16_t port, uint16_t value) {
  PortOut(port, static_cast<uint8_t>(value & 0xFF));
  PortOut(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
}

void DisableInterrupts() {
  detail::M().InterruptFlag = false;
}

void EnableInterrupts() {
  detail::M().InterruptFlag = true;
  detail::DispatchMouseEvents();
}

bool InterruptFlag() {
  return detail::M().InterruptFlag;
}

void SetInterruptFlag(bool enabled) {
  if (enabled)
    EnableInterrupts();
  else
    DisableInterrupts();
}

}  // namespace pc
