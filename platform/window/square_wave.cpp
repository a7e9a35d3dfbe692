/*
 * Makes square-wave samples whose phase carries over between calls, so that a steady tone has no
 * jump where two buffers meet.
 */
#include "platform/window/square_wave.h"

namespace window {

void SquareWave::Fill(int16_t* samples, int count, uint16_t hz) {
  if (hz == 0 || SampleRate <= 0) {
    for (int i = 0; i < count; ++i) samples[i] = 0;
    Phase = 0;
    return;
  }
  const double step = static_cast<double>(hz) / SampleRate;
  for (int i = 0; i < count; ++i) {
    samples[i] = Phase < 0.5 ? Amplitude : static_cast<int16_t>(-Amplitude);
    Phase += step;
    // Drops every whole period, also when step is above 1.
    if (Phase >= 1) Phase -= static_cast<int>(Phase);
  }
}

}  // namespace window
