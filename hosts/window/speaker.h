// The PC speaker through the audio device. Without a device the speaker is silent, and quietly
// so: the sound system's complaints are kept off standard error unless the user asks for them
// with VEQAPP_VERBOSE set (to anything but empty or 0), which also names why there is no sound.
#pragma once

#include <SDL.h>

#include <atomic>
#include <cstdint>

#include "hosts/pixels/square_wave.h"

namespace window {

class Speaker {
 public:
  Speaker() = default;
  ~Speaker();
  Speaker(const Speaker&) = delete;
  Speaker& operator=(const Speaker&) = delete;

  // Opens the audio device; false (and silence from then on) when there is none.
  bool Open();
  // Whether the user asked to hear about the sound system.
  static bool Verbose();
  void Close();
  void Sound(uint16_t hz) { hz_.store(hz); }
  // A beep of its own length over whatever the program sounds (the BIOS's beep for a key
  // dropped from a full buffer); the program's tone goes on after it.
  void Beep(uint16_t hz, uint16_t ms);
  // How many beeps were asked for, heard or not (there may be no audio device).
  uint32_t Beeps() const { return beeps_.load(); }

 private:
  static void Fill(void* self, Uint8* stream, int length);

  SDL_AudioDeviceID device_ = 0;
  std::atomic<uint16_t> hz_{0};
  std::atomic<uint16_t> beep_hz_{0};
  std::atomic<int> beep_samples_{0};  // still to sound
  std::atomic<uint32_t> beeps_{0};
  pixels::SquareWave wave_;
};

}  // namespace window
