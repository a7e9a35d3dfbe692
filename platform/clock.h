// Time on the virtual PC: the host's clock, the display's frames at 70.087 Hz with their
// retrace, and the idle rule that lets a polling program sleep.
#pragma once

#include <cstdint>

namespace pc {

constexpr double kFrameRate = 70.087;
constexpr uint64_t kFrameMicros = 14268;  // 1e6 / 70.087, rounded
constexpr int kLinesPerFrame = 449;

uint64_t NowMicros();
// Frames begun since the machine started.
uint64_t FrameNumber();
// Start of the next frame after now.
uint64_t NextFrameMicros();
// When a frame begins on the host's own clock (Host::NowMicros), for a host's deadlines.
uint64_t HostMicrosOfFrame(uint64_t frame);

// Whether the display is in vertical retrace / not drawing at this moment.
bool InVerticalRetrace(uint64_t micros);
bool DisplayBlank(uint64_t micros);

}  // namespace pc
