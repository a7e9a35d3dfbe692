// The window's keyboard as a PC keyboard: key presses and typed text into the (character, scan
// code) pairs the PC's BIOS gives, and the modifier keys into the BIOS shift flags.
#pragma once

#include <SDL_keycode.h>

#include <cstdint>
#include <functional>

#include "platform/pc_keys.h"

namespace window {

// A key as the PC's keyboard buffer holds it.
using PcKey = pc::KeyPair;

enum class KeyKind {
  None,             // no PC key (a modifier, a key the PC does not report)
  Text,             // the key types text, which arrives as text input
  Key,              // a PC key, given at once
  Chord,            // Ctrl or Alt with a printable key: its text input is not typed text
  ToggleFullScreen  // Alt+Enter: the window's own key, never the program's
};

struct KeyMapping {
  KeyKind Kind = KeyKind::None;
  bool HasKey = false;  // Key and Chord: whether the PC gives a key at all
  PcKey Key{};
  char32_t Base = 0;  // Chord: the character the key types on its own
};

// The PC key for a key pressed with these SDL modifiers.
KeyMapping MapKeyDown(SDL_Keycode key, uint16_t mods);

// The scan code of the US keyboard's key that types this character, 0 for other characters.
using pc::ScanCodeOfCharacter;

// Puts the window's key and text events in the order a PC would give them. A Ctrl or Alt
// chord waits until the events of its key press are in: text input that follows it is the
// chord's own and is dropped, except that a different character after right Alt is typed with
// AltGr and so is text. Alt held with digits on the numeric keypad types the character of that
// code when Alt is let go, as on a PC.
class KeyInput {
 public:
  explicit KeyInput(std::function<void(PcKey)> sink) : sink_(std::move(sink)) {}

  // Returns true when the key switches the window between full screen and not.
  bool KeyDown(SDL_Keycode key, uint16_t mods);
  void KeyUp(SDL_Keycode key, uint16_t mods);
  // Typed text, UTF-8; characters outside printable ASCII come as pc::kRefusedCharacter.
  void Text(const char* utf8);
  // All events of the moment are in: gives a chord whose text did not come.
  void EndOfEvents();
  // The BIOS shift flags byte (0040:0017) for these modifiers.
  uint8_t ShiftFlags(uint16_t mods) const;

 private:
  void FlushChord();

  std::function<void(PcKey)> sink_;
  bool chord_pending_ = false;
  KeyMapping chord_{};
  bool chord_altgr_ = false;  // right Alt held: its text may be AltGr typing
  bool chord_text_seen_ = false;
  bool insert_ = false;
  int compose_ = -1;  // Alt + keypad digits so far, -1 when none
};

}  // namespace window
