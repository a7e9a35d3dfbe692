// libFuzzer target for the terminal's input decoder: any bytes, split anywhere, at any times.
// Nothing may crash or hang, and nothing but well-formed keys, pointer reports and replies may
// come out: every key a PC keyboard could give, every pointer report inside the terminal.
//
// The first bytes of the input choose where the rest is split and how much time passes between
// the pieces (so that lone Esc keys and dropped sequences are reached too).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "hosts/terminal/key_decoder.h"

namespace {

struct Checker : terminal::InputSink {
  uint64_t Count = 0;
  void Key(const terminal::DecodedKey& key) override {
    ++Count;
    // An extended key (character 0) always carries a scan code a PC keyboard has.
    if (key.Character == 0 && (key.ScanCode == 0 || key.ScanCode > 165)) std::abort();
    if (key.Shift & ~(terminal::kShiftFlag | terminal::kCtrlFlag | terminal::kAltFlag))
      std::abort();
  }
  void Mouse(const terminal::DecodedMouse& mouse) override {
    ++Count;
    if (mouse.Column < 0 || mouse.Row < 0 || mouse.Column >= 10000 || mouse.Row >= 10000)
      std::abort();
    if (mouse.Buttons & ~7) std::abort();
  }
  void Reply(const terminal::DecodedReply&) override { ++Count; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  uint8_t split = data[0], pause = data[1];
  data += 2;
  size -= 2;
  terminal::KeyDecoder decoder;
  Checker checker;
  uint64_t now = 1000;
  size_t piece = split % 16 + 1;
  for (size_t at = 0; at < size; at += piece) {
    size_t n = size - at < piece ? size - at : piece;
    decoder.Feed(data + at, n, now, checker);
    // Sometimes long enough for the time-out, sometimes not.
    now += (pause & 1) ? terminal::kEscapeTimeoutMicros : 1000;
    pause = static_cast<uint8_t>((pause >> 1) | (pause << 7));
    decoder.Expire(now, checker);
  }
  decoder.Expire(now + terminal::kPasteTimeoutMicros, checker);
  // Everything held back is settled at the end, an unended paste too: nothing stays pending.
  if (decoder.Deadline() != 0) std::abort();
  // Each event comes from at least one byte of input.
  if (checker.Count > size + 1) std::abort();
  return 0;
}
