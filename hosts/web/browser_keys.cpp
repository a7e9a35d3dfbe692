#include "hosts/web/browser_keys.h"

#include <cstring>

namespace web {
namespace {

using pixels::KeyName;
using pixels::Modifiers;

struct NamedCode {
  const char* Code;
  KeyName Name;
};

// The keys that type nothing, by their place.
constexpr NamedCode kNamedCodes[] = {
    {"Escape", KeyName::Esc},
    {"Enter", KeyName::Enter},
    {"NumpadEnter", KeyName::Enter},
    {"Tab", KeyName::Tab},
    {"Backspace", KeyName::Backspace},
    {"Insert", KeyName::Ins},
    {"Delete", KeyName::Del},
    {"Home", KeyName::Home},
    {"End", KeyName::End},
    {"PageUp", KeyName::PgUp},
    {"PageDown", KeyName::PgDn},
    {"ArrowUp", KeyName::Up},
    {"ArrowDown", KeyName::Down},
    {"ArrowLeft", KeyName::Left},
    {"ArrowRight", KeyName::Right},
    {"PrintScreen", KeyName::PrintScreen},
    {"F1", KeyName::F1},
    {"F2", KeyName::F2},
    {"F3", KeyName::F3},
    {"F4", KeyName::F4},
    {"F5", KeyName::F5},
    {"F6", KeyName::F6},
    {"F7", KeyName::F7},
    {"F8", KeyName::F8},
    {"F9", KeyName::F9},
    {"F10", KeyName::F10},
    {"F11", KeyName::F11},
    {"F12", KeyName::F12},
    {"Numpad0", KeyName::Keypad0},
    {"Numpad1", KeyName::Keypad1},
    {"Numpad2", KeyName::Keypad2},
    {"Numpad3", KeyName::Keypad3},
    {"Numpad4", KeyName::Keypad4},
    {"Numpad5", KeyName::Keypad5},
    {"Numpad6", KeyName::Keypad6},
    {"Numpad7", KeyName::Keypad7},
    {"Numpad8", KeyName::Keypad8},
    {"Numpad9", KeyName::Keypad9},
    {"NumpadDecimal", KeyName::KeypadPeriod},
    {"NumpadDivide", KeyName::KeypadSlash},
    {"NumpadMultiply", KeyName::KeypadStar},
    {"NumpadSubtract", KeyName::KeypadMinus},
    {"NumpadAdd", KeyName::KeypadPlus},
    {"ShiftLeft", KeyName::LeftShift},
    {"ShiftRight", KeyName::RightShift},
    {"ControlLeft", KeyName::LeftCtrl},
    {"ControlRight", KeyName::RightCtrl},
    {"AltLeft", KeyName::LeftAlt},
    {"AltRight", KeyName::RightAlt},
};

struct TypingCode {
  const char* Code;
  char Character;  // what the key types unshifted on a US keyboard
};

constexpr TypingCode kTypingCodes[] = {
    {"Space", ' '},          {"Minus", '-'},      {"Equal", '='},     {"BracketLeft", '['},
    {"BracketRight", ']'},   {"Backslash", '\\'}, {"Semicolon", ';'}, {"Quote", '\''},
    {"Backquote", '`'},      {"Comma", ','},      {"Period", '.'},    {"Slash", '/'},
    {"IntlBackslash", '\\'},
};

// The held modifier key a code stands for, as a modifier bit; 0 for other keys.
Modifiers ModifierOfCode(const char* code) {
  if (!std::strcmp(code, "ShiftLeft")) return pixels::kLeftShift;
  if (!std::strcmp(code, "ShiftRight")) return pixels::kRightShift;
  if (!std::strcmp(code, "ControlLeft")) return pixels::kLeftCtrl;
  if (!std::strcmp(code, "ControlRight")) return pixels::kRightCtrl;
  if (!std::strcmp(code, "AltLeft")) return pixels::kLeftAlt;
  if (!std::strcmp(code, "AltRight")) return pixels::kRightAlt;
  return 0;
}

// Whether the UTF-8 text is exactly one character: what a typing key's `key` holds, as
// against the names of the other keys ("Enter", "Shift", "Dead").
bool OneCharacter(const char* text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  if (!p[0]) return false;
  const int length = p[0] < 0x80 ? 1 : (p[0] >> 5) == 6 ? 2 : (p[0] >> 4) == 14 ? 3 : 4;
  return std::strlen(text) == static_cast<size_t>(length);
}

// The key table's modifier bits for the page's, with the side of each from the keys held.
Modifiers ModifiersOf(uint32_t modifiers, Modifiers held) {
  Modifiers mods = 0;
  auto side = [&](uint32_t bit, Modifiers left, Modifiers right) {
    if (!(modifiers & bit)) return;
    const Modifiers sides = held & (left | right);
    mods |= sides ? sides : left;
  };
  side(kShiftDown, pixels::kLeftShift, pixels::kRightShift);
  if (modifiers & kAltGraphDown) {
    // AltGr types the third character of a key: right Alt as the window has it; the Ctrl that
    // some systems report with it is not a key held.
    mods |= pixels::kRightAlt | pixels::kAltGr;
  } else {
    side(kCtrlDown, pixels::kLeftCtrl, pixels::kRightCtrl);
    side(kAltDown, pixels::kLeftAlt, pixels::kRightAlt);
  }
  if (modifiers & kNumLockOn) mods |= pixels::kNumLock;
  if (modifiers & kCapsLockOn) mods |= pixels::kCapsLock;
  if (modifiers & kScrollLockOn) mods |= pixels::kScrollLock;
  return mods;
}

}  // namespace

pixels::Key KeyOf(const char* code, const char* key) {
  // An on-screen keyboard gives no place; its named keys are named as their places are.
  const char* place = code[0] ? code : key;
  for (const NamedCode& n : kNamedCodes)
    if (!std::strcmp(place, n.Code)) return pixels::Named(n.Name);
  // A letter is the layout's letter, so that Ctrl and Alt chords follow the keycaps.
  if (key[0] && !key[1]) {
    const char c = key[0];
    if (c >= 'a' && c <= 'z') return pixels::TypingKey(c);
    if (c >= 'A' && c <= 'Z') return pixels::TypingKey(static_cast<char>(c - 'A' + 'a'));
  }
  if (!std::strncmp(code, "Key", 3) && code[3] >= 'A' && code[3] <= 'Z' && !code[4])
    return pixels::TypingKey(static_cast<char>(code[3] - 'A' + 'a'));
  if (!std::strncmp(code, "Digit", 5) && code[5] >= '0' && code[5] <= '9' && !code[6])
    return pixels::TypingKey(code[5]);
  for (const TypingCode& t : kTypingCodes)
    if (!std::strcmp(code, t.Code)) return pixels::TypingKey(t.Character);
  // A key of a layout's own (no US place): what it types, when that is plain ASCII.
  if (key[0] > ' ' && key[0] < 127 && !key[1]) return pixels::TypingKey(key[0]);
  return {};
}

void BrowserKeys::Track(const char* code, bool down, uint32_t modifiers) {
  const Modifiers bit = ModifierOfCode(code);
  if (down)
    held_ |= bit;
  else
    held_ &= static_cast<Modifiers>(~bit);
  mods_ = ModifiersOf(modifiers, held_);
}

void BrowserKeys::KeyDown(const char* code, const char* key, uint32_t modifiers) {
  Track(code, true, modifiers);
  const pixels::Key pressed = KeyOf(code, key);
  if (pressed.Name != KeyName::None) input_.KeyDown(pressed, mods_);
  // A typing key's text comes with its press, where the window has it as an event of its own.
  if (OneCharacter(key)) input_.Text(key);
  input_.EndOfEvents();
}

void BrowserKeys::KeyUp(const char* code, const char* key, uint32_t modifiers) {
  Track(code, false, modifiers);
  const pixels::Key released = KeyOf(code, key);
  if (released.Name != KeyName::None) input_.KeyUp(released, mods_);
}

void BrowserKeys::Released() {
  held_ = 0;
  mods_ &= static_cast<Modifiers>(pixels::kNumLock | pixels::kCapsLock | pixels::kScrollLock);
}

}  // namespace web
