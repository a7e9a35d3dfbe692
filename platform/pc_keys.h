// The keys of a US PC keyboard and what its keyboard BIOS gives for each: a (character, scan
// code) pair plain, with Shift, with Ctrl and with Alt, as DOS's console delivers them through
// the keyboard BIOS's standard read (an extended key as character 0 and its scan code, the
// cursor block's keys too: 48 00h for Up, where the enhanced read would give 48 E0h). Every host
// maps its own input (a terminal's sequences, SDL's keys, a browser's key events, a test script's
// key names) onto these keys and takes the pairs from here.
#pragma once

#include <cstdint>

namespace pc {

// A key as the keyboard buffer holds it.
struct KeyPair {
  uint8_t Character;
  uint8_t ScanCode;
  bool operator==(const KeyPair&) const = default;
  // False for the pair {0, 0}: the BIOS gives nothing for the key so modified.
  bool Given() const { return Character != 0 || ScanCode != 0; }
};

// The keys, a group to a few lines.
// clang-format off
enum class Key : uint8_t {
  None,
  // The typing keys: they type a character plain and with Shift.
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9, Digit0,
  Minus, Equals, LeftBracket, RightBracket, Semicolon, Quote, Backquote, Backslash, Comma,
  Period, Slash, Space,
  // The keys around them.
  Esc, Backspace, Tab, Enter,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  // The cursor block of the enhanced keyboard.
  Ins, Del, Home, End, PgUp, PgDn, Up, Down, Left, Right,
  // The numeric keypad with Num Lock off (Shift then types its digit).
  Keypad0, Keypad1, Keypad2, Keypad3, Keypad4, Keypad5, Keypad6, Keypad7, Keypad8, Keypad9,
  KeypadPeriod, KeypadSlash, KeypadStar, KeypadMinus, KeypadPlus,
  PrintScreen,
};
// clang-format on
constexpr int kKeyCount = static_cast<int>(Key::PrintScreen) + 1;

// Which of a key's forms the BIOS gives: Alt over Ctrl over Shift, whatever else is held.
enum class KeyForm : uint8_t { Plain, Shift, Ctrl, Alt };
constexpr KeyForm FormOf(bool shift, bool ctrl, bool alt) {
  return alt ? KeyForm::Alt : ctrl ? KeyForm::Ctrl : shift ? KeyForm::Shift : KeyForm::Plain;
}

// What the BIOS gives for the key in that form; {0, 0} where it gives nothing.
KeyPair PairOf(Key key, KeyForm form);

// The typing key that types this character plain or with Shift; Key::None for a character no
// key types (a control character, one outside printable ASCII).
Key TypingKey(uint8_t character);
// Whether the key types this character without Shift.
bool TypesPlain(Key key, uint8_t character);
// The scan code of the typing key that types this character, 0 when none does.
uint8_t ScanCodeOfCharacter(uint8_t character);

}  // namespace pc
