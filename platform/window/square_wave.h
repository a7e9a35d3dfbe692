// The PC speaker's sound: a square wave at the tone's frequency, silence at 0 Hz.
#pragma once

#include <cstdint>

namespace window {

struct SquareWave {
  int SampleRate = 48000;
  int16_t Amplitude = 4000;
  double Phase = 0;  // position within the current period, 0..1

  // Fills count samples with the tone; at 0 Hz the speaker is silent and the phase starts anew.
  void Fill(int16_t* samples, int count, uint16_t hz);
};

}  // namespace window
