// The browser's keyboard as a PC keyboard: a KeyboardEvent's `code` (the key's place) and `key`
// (what it types in the user's layout) become the window's keys and typed text, which the
// window's key table turns into the (character, scan code) pairs and shift flags of a PC.
#pragma once

#include <SDL_keycode.h>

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

// The window's key for a KeyboardEvent: the named keys by `code`; a key that types a letter by
// that letter in the user's layout; other typing keys by the character of their place on a US
// keyboard; a key without a place (an on-screen keyboard's) by its name. 0 for a key the PC does
// not know.
SDL_Keycode KeycodeOf(const char* code, const char* key);

class BrowserKeys {
 public:
  explicit BrowserKeys(std::function<void(window::PcKey)> sink) : input_(std::move(sink)) {}

  void KeyDown(const char* code, const char* key, uint32_t modifiers);
  void KeyUp(const char* code, const char* key, uint32_t modifiers);
  // The BIOS shift flags byte (0040:0017) for the modifiers of the last key event.
  uint8_t ShiftFlags() const { return input_.ShiftFlags(mods_); }
  // The modifiers as the window knows them, with the sides of the keys held.
  uint16_t WindowModifiers() const { return mods_; }
  // The page lost the keyboard: no modifier is held any more.
  void Released();

 private:
  void Track(const char* code, bool down, uint32_t modifiers);

  window::KeyInput input_;
  uint16_t held_ = 0;  // window modifier bits of the Shift, Ctrl and Alt keys held, by side
  uint16_t mods_ = 0;
};

}  // namespace web
