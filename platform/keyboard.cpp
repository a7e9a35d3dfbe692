#include "platform/keyboard.h"

#include "platform/bios_data_area.h"
#include "platform/machine_state.h"
#include "platform/memory.h"

namespace pc {
namespace detail {

void ResetKeyboard() {
  M().Keyboard = KeyboardState{};
}

bool KeyWaiting() {
  return M().Keyboard.Count > 0;
}

uint16_t TakeKey() {
  KeyboardState& k = M().Keyboard;
  uint16_t key = k.Ring[k.Head];
  k.Head = (k.Head + 1) % kKeyBufferSize;
  --k.Count;
  return key;
}

void FlushKeys() {
  M().Keyboard.Count = 0;
  M().Keyboard.Head = 0;
}

}  // namespace detail

void PushKey(uint8_t character, uint8_t scan_code) {
  detail::KeyboardState& k = detail::M().Keyboard;
  if (k.Count == kKeyBufferSize) return;
  k.Ring[(k.Head + k.Count) % kKeyBufferSize] = static_cast<uint16_t>(character | (scan_code << 8));
  ++k.Count;
}

void SetShiftFlags(uint8_t flags) {
  bda::SetByte(bda::kShiftFlags, flags);
}

int KeysWaiting() {
  return detail::M().Keyboard.Count;
}

}  // namespace pc
