/*
 * Writes a square wave whose Phase carries over between calls, so that consecutive buffers join.
 */
#include "hosts/pixels/square_wave.h"

namespace pixels {

void SquareWave::Fill(int16_t* samples, int count, uint16_t hz) {
  if (hz == 0 || SampleRate <= 0) {
    for (int i = 0; i < count; ++i) samples[i] = 0;
    Phase = 0;
    return;
  }
  for (int i = 0; i < count; ++i) {
    // At a SampleRate of 48000, 1000 Hz gives 24 samples high, then 24 low.
    samples[i] = Phase * 2 < SampleRate ? Amplitude : static_cast<int16_t>(-Amplitude);
    Phase = (Phase + hz) % SampleRate;
  }
}

}  // namespace pixels
