/*
 * Plays tones through an SDL audio device whose callback asks for samples on a thread of its own.
 * The program's side only stores frequencies and a count of beep samples in atomics, and the
 * callback reads them as it fills each buffer. Opening and closing the device run with standard
 * error silenced unless the user wants to hear of it.
 */
#include "hosts/window/speaker.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace window {
namespace {

// Standard error sent to /dev/null while it lives: the sound libraries write their complaints
// there directly (ALSA with no card, the sound servers with no session).
class QuietStandardError {
 public:
  explicit QuietStandardError(bool quiet) {
    if (!quiet) return;
    std::fflush(stderr);
    saved_ = dup(2);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    // Redirected only if the old descriptor was saved, since otherwise it could not be put back.
    if (saved_ >= 0 && null >= 0) dup2(null, 2);
    if (null >= 0) close(null);
  }
  ~QuietStandardError() {
    if (saved_ < 0) return;
    // Flushed before the descriptor is restored, so text still buffered goes to /dev/null as well.
    std::fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
  }
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

 private:
  int saved_ = -1;
};

}  // namespace

bool Speaker::Verbose() {
  const char* value = std::getenv("VEQAPP_VERBOSE");
  return value && *value && std::strcmp(value, "0") != 0;
}

Speaker::~Speaker() {
  Close();
}

bool Speaker::Open() {
  const bool verbose = Verbose();
  QuietStandardError quiet(!verbose);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    if (verbose) std::fprintf(stderr, "veqapp-window: no sound (%s)\n", SDL_GetError());
    return false;
  }
  SDL_AudioSpec want{}, have{};
  want.freq = 48000;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 512;  // about 10 ms: the shortest tones are that long
  want.callback = &Speaker::Fill;
  want.userdata = this;
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device_ == 0) {
    if (verbose) std::fprintf(stderr, "veqapp-window: no sound (%s)\n", SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  // The device opens paused, so the rate it really got is in place before the callback first runs.
  wave_.SampleRate = have.freq;
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void Speaker::Close() {
  // A second call, or one after a failed Open, does nothing, so the destructor may follow an
  // explicit Close.
  if (device_ == 0) return;
  QuietStandardError quiet(!Verbose());
  SDL_CloseAudioDevice(device_);
  device_ = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void Speaker::Beep(uint16_t hz, uint16_t ms) {
  beeps_.fetch_add(1);
  if (device_ == 0) return;
  beep_hz_.store(hz);
  // Stored after the pitch, so a callback that sees the new count sees its pitch too. At 48000 Hz,
  // 100 ms is 4800 samples.
  beep_samples_.store(wave_.SampleRate / 1000 * ms);
}

void Speaker::Fill(void* self, Uint8* stream, int length) {
  auto* speaker = static_cast<Speaker*>(self);
  auto* samples = reinterpret_cast<int16_t*>(stream);
  // The length is in bytes, and a mono sample takes two.
  int count = length / 2;
  // A beep may end inside a buffer: with 100 samples left of 512, those 100 sound the beep and the
  // other 412 the program's tone.
  const int beep = std::min(count, speaker->beep_samples_.load());
  if (beep > 0) {
    speaker->wave_.Fill(samples, beep, speaker->beep_hz_.load());
    speaker->beep_samples_.fetch_sub(beep);
    samples += beep;
    count -= beep;
  }
  speaker->wave_.Fill(samples, count, speaker->hz_.load());
}

}  // namespace window
