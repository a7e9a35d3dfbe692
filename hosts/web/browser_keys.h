// The browser's keyboard as a PC keyboard: a KeyboardEvent's `code` (the key's place) and `key`
// (what it types in the user's layout) become the keys and typed text of the key table the page
// shares with the window, which turns them into the (character, scan code) pairs and shift
// flags of a PC.
#pragma once

#include <cstdint>
#include <functional>

#include "hosts/pixels/keys.h"

namespace web {

// The modifier state the page sends with every key, from KeyboardEvent.getModifierState.
enum ModifierBit : uint32_t {
  kShiftDown = 1,
  kCtrlDown = 2,
  kAltDown = 4,
  kMetaDown = 8,
  kAltGraphDown = 16,
  kNumLockOn = 32,
  kCapsLockOn = 64,
  kScrollLockOn = 128,
};

// The key of a KeyboardEvent: the named keys by `code`; a key that types a letter by that letter
// in the user's layout; other typing keys by the character of their place on a US keyboard; a
// key without a place (an on-screen keyboard's) by its name. KeyName::None for a key the PC does
// not know.
pixels::Key KeyOf(const char* code, const char* key);

class BrowserKeys {
 public:
  explicit BrowserKeys(std::function<void(pixels::PcKey)> sink) : input_(std::move(sink)) {}

  void KeyDown(const char* code, const char* key, uint32_t modifiers);
  void KeyUp(const char* code, const char* key, uint32_t modifiers);
  // The BIOS shift flags byte (0040:0017) for the modifiers of the last key event.
  uint8_t ShiftFlags() const { return input_.ShiftFlags(mods_); }
  // The page lost the keyboard: no modifier is held any more.
  void Released();

 private:
  void Track(const char* code, bool down, uint32_t modifiers);

  pixels::KeyInput input_;
  pixels::Modifiers held_ = 0;  // the Shift, Ctrl and Alt keys held, by side
  pixels::Modifiers mods_ = 0;
};

}  // namespace web
