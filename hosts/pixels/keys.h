// The keyboard of the window and of the web page as a PC keyboard: key presses, typed text and
// the modifiers, in the words of their own below (each host maps its own key codes onto them),
// into the (character, scan code) pairs the PC's BIOS gives and the BIOS shift flags.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/pc_keys.h"

namespace pixels {

// A key as the PC's keyboard buffer holds it.
using PcKey = pc::KeyPair;

// A key pressed or let go: a key that types text by what it types on its own, every other key
// by its name.
// clang-format off
enum class KeyName : uint8_t {
  None,    // a key the PC does not know
  Typing,  // a key that types Character on its own in the user's layout
  Esc, Backspace, Tab, Enter,  // Enter on the keypad too
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Ins, Del, Home, End, PgUp, PgDn, Up, Down, Left, Right, PrintScreen,
  Keypad0, Keypad1, Keypad2, Keypad3, Keypad4, Keypad5, Keypad6, Keypad7, Keypad8, Keypad9,
  KeypadPeriod, KeypadSlash, KeypadStar, KeypadMinus, KeypadPlus,
  LeftShift, RightShift, LeftCtrl, RightCtrl, LeftAlt, RightAlt,
};
// clang-format on

struct Key {
  KeyName Name = KeyName::None;
  char Character = 0;  // a typing key's character, printable ASCII
  bool operator==(const Key&) const = default;
};

constexpr Key Named(KeyName name) {
  return {name, 0};
}
constexpr Key TypingKey(char character) {
  return {KeyName::Typing, character};
}

// The modifier keys held and the locks on, one bit each.
using Modifiers = uint16_t;
enum ModifierBit : Modifiers {
  kLeftShift = 1 << 0,
  kRightShift = 1 << 1,
  kLeftCtrl = 1 << 2,
  kRightCtrl = 1 << 3,
  kLeftAlt = 1 << 4,
  kRightAlt = 1 << 5,
  kAltGr = 1 << 6,  // where the keyboard's system tells AltGr from right Alt, beside it
  kNumLock = 1 << 7,
  kCapsLock = 1 << 8,
  kScrollLock = 1 << 9,
};
constexpr Modifiers kShift = kLeftShift | kRightShift;
constexpr Modifiers kCtrl = kLeftCtrl | kRightCtrl;
constexpr Modifiers kAlt = kLeftAlt | kRightAlt;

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

// The PC key for a key pressed with these modifiers.
KeyMapping MapKeyDown(Key key, Modifiers mods);

// The scan code of the US keyboard's key that types this character, 0 for other characters.
using pc::ScanCodeOfCharacter;

// Puts the key and text events in the order a PC would give them. A Ctrl or Alt chord waits
// until the events of its key press are in: text input that follows it is the chord's own and
// is dropped, except that a different character after right Alt is typed with AltGr and so is
// text. Alt held with digits on the numeric keypad types the character of that code when Alt is
// let go, as on a PC.
class KeyInput {
 public:
  explicit KeyInput(std::function<void(PcKey)> sink) : sink_(std::move(sink)) {}

  // Returns true when the key switches the window between full screen and not.
  bool KeyDown(Key key, Modifiers mods);
  void KeyUp(Key key, Modifiers mods);
  // Typed text, UTF-8; characters outside printable ASCII come as pc::kRefusedCharacter.
  void Text(const char* utf8);
  // All events of the moment are in: gives a chord whose text did not come.
  void EndOfEvents();
  // The BIOS shift flags byte (0040:0017) for these modifiers.
  uint8_t ShiftFlags(Modifiers mods) const;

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

}  // namespace pixels
