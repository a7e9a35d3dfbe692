/*
 * Plays one tone at a time through SDL audio: Open starts a device whose callback pulls samples
 * from wave_ at the pitch in hz_, until Close.
 */
#include "platform/window/speaker.h"

namespace window {

Speaker::~Speaker() {
  Close();
}

bool Speaker::Open() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec want{}, have{};
  want.freq = 48000;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 512;  // about 10 ms: the shortest tones are that long
  want.callback = &Speaker::Fill;
  want.userdata = this;
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device_ == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  // The device may run at another rate than the 48000 asked for; the pitch has to follow the real
  // one.
  wave_.SampleRate = have.freq;
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void Speaker::Close() {
  if (device_ == 0) return;
  SDL_CloseAudioDevice(device_);
  device_ = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void Speaker::Fill(void* self, Uint8* stream, int length) {
  auto* speaker = static_cast<Speaker*>(self);
  // length counts bytes, and each sample takes two.
  speaker->wave_.Fill(reinterpret_cast<int16_t*>(stream), length / 2, speaker->hz_.load());
}

}  // namespace window
