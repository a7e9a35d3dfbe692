#include "platform/keyboard.h"

#include "platform/bios_data_area.h"
#include "platform/machine_state.h"
#include "platform/memory.h"

namespace pc {
namespace detail {
namespace {

void PutInBuffer(KeyboardState& k, uint16_t key) {
  k.Ring[(k.Head + k.Count) % kKeyBufferSize] = key;
  ++k.Count;
}

// Pasted keys move on into the buffer while it has room.
void Refill(KeyboardState& k) {
  while (k.PasteCount > 0 && k.Count < kKeyBufferSize) {
    PutInBuffer(k, k.Paste[k.PasteHead]);
    ++k.PastedInBuffer;
    k.PasteHead = (k.PasteHead + 1) % kPasteQueueSize;
    --k.PasteCount;
  }
}

bool PutInPasteQueue(KeyboardState& k, uint16_t key) {
  if (k.PasteCount == kPasteQueueSize) return false;
  k.Paste[(k.PasteHead + k.PasteCount) % kPasteQueueSize] = key;
  ++k.PasteCount;
  Refill(k);
  return true;
}

uint16_t Pair(uint8_t character, uint8_t scan_code) {
  return static_cast<uint16_t>(character | (scan_code << 8));
}

}  // namespace

bool KeyWaiting() {
  return M().Keyboard.Count > 0;
}

uint16_t TakeKey() {
  KeyboardState& k = M().Keyboard;
  uint16_t key = k.Ring[k.Head];
  k.Head = (k.Head + 1) % kKeyBufferSize;
  // The pasted keys are the last ones in the buffer: when only they are left, this was one.
  if (k.PastedInBuffer > k.Count - 1) --k.PastedInBuffer;
  --k.Count;
  Refill(k);
  return key;
}

void FlushKeys() {
  KeyboardState& k = M().Keyboard;
  k.Head = k.Count = k.PastedInBuffer = 0;
  k.PasteHead = k.PasteCount = 0;
  ++k.Flushes;
}

}  // namespace detail

bool PushKey(uint8_t character, uint8_t scan_code) {
  detail::NoteChange();
  detail::KeyboardState& k = detail::M().Keyboard;
  // Behind a paste not yet read, so that the keys keep their order: the paste fills the buffer,
  // and a key typed after it is not dropped for that.
  if (k.PasteCount > 0 || k.PastedInBuffer > 0)
    return detail::PutInPasteQueue(k, detail::Pair(character, scan_code));
  if (k.Count == kKeyBufferSize) return false;
  detail::PutInBuffer(k, detail::Pair(character, scan_code));
  return true;
}

bool PushPastedKey(uint8_t character, uint8_t scan_code) {
  detail::NoteChange();
  return detail::PutInPasteQueue(detail::M().Keyboard, detail::Pair(character, scan_code));
}

void SetShiftFlags(uint8_t flags) {
  bda::SetByte(bda::kShiftFlags, flags);
}

int KeysWaiting() {
  const detail::KeyboardState& k = detail::M().Keyboard;
  return k.Count + k.PasteCount;
}

uint32_t KeyboardFlushes() {
  return detail::M().Keyboard.Flushes;
}

}  // namespace pc
