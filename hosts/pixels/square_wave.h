// The PC speaker's sound: a square wave at the tone's frequency, silence at 0 Hz.
#pragma once

#include <cstdint>

namespace pixels {

struct SquareWave {
  int SampleRate = 48000;
  int16_t Amplitude = 4000;
  // Position within the current period, in 1 / SampleRate of a period: counting in whole
  // numbers keeps every half period exactly as long as the tone says.
  int64_t Phase = 0;

  // Fills count samples with the tone; at 0 Hz the speaker is silent and the phase starts anew.
  void Fill(int16_t* samples, int count, uint16_t hz);
};

}  // namespace pixels
