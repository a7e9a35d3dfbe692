#include "hosts/web/browser_keys.h"

#include <cstring>

namespace web {
namespace {

struct NamedCode {
  const char* Code;
  SDL_Keycode Key;
};

// The keys that type nothing, by their place.
constexpr NamedCode kNamedCodes[] = {
    {"Escape", SDLK_ESCAPE},
    {"Enter", SDLK_RETURN},
    {"NumpadEnter", SDLK_KP_ENTER},
    {"Tab", SDLK_TAB},
    {"Backspace", SDLK_BACKSPACE},
    {"Insert", SDLK_INSERT},
    {"Delete", SDLK_DELETE},
    {"Home", SDLK_HOME},
    {"End", SDLK_END},
    {"PageUp", SDLK_PAGEUP},
    {"PageDown", SDLK_PAGEDOWN},
    {"ArrowUp", SDLK_UP},
    {"ArrowDown", SDLK_DOWN},
    {"ArrowLeft", SDLK_LEFT},
    {"ArrowRight", SDLK_RIGHT},
    {"PrintScreen", SDLK_PRINTSCREEN},
    {"F1", SDLK_F1},
    {"F2", SDLK_F2},
    {"F3", SDLK_F3},
    {"F4", SDLK_F4},
    {"F5", SDLK_F5},
    {"F6", SDLK_F6},
    {"F7", SDLK_F7},
    {"F8", SDLK_F8},
    {"F9", SDLK_F9},
    {"F10", SDLK_F10},
    {"F11", SDLK_F11},
    {"F12", SDLK_F12},
    {"Numpad0", SDLK_KP_0},
    {"Numpad1", SDLK_KP_1},
    {"Numpad2", SDLK_KP_2},
    {"Numpad3", SDLK_KP_3},
    {"Numpad4", SDLK_KP_4},
    {"Numpad5", SDLK_KP_5},
    {"Numpad6", SDLK_KP_6},
    {"Numpad7", SDLK_KP_7},
    {"Numpad8", SDLK_KP_8},
    {"Numpad9", SDLK_KP_9},
    {"NumpadDecimal", SDLK_KP_PERIOD},
    {"NumpadDivide", SDLK_KP_DIVIDE},
    {"NumpadMultiply", SDLK_KP_MULTIPLY},
    {"NumpadSubtract", SDLK_KP_MINUS},
    {"NumpadAdd", SDLK_KP_PLUS},
    {"ShiftLeft", SDLK_LSHIFT},
    {"ShiftRight", SDLK_RSHIFT},
    {"ControlLeft", SDLK_LCTRL},
    {"ControlRight", SDLK_RCTRL},
    {"AltLeft", SDLK_LALT},
    {"AltRight", SDLK_RALT},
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

// The held modifier key a code stands for, as a window modifier bit; 0 for other keys.
uint16_t ModifierOfCode(const char* code) {
  if (!std::strcmp(code, "ShiftLeft")) return KMOD_LSHIFT;
  if (!std::strcmp(code, "ShiftRight")) return KMOD_RSHIFT;
  if (!std::strcmp(code, "ControlLeft")) return KMOD_LCTRL;
  if (!std::strcmp(code, "ControlRight")) return KMOD_RCTRL;
  if (!std::strcmp(code, "AltLeft")) return KMOD_LALT;
  if (!std::strcmp(code, "AltRight")) return KMOD_RALT;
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

// The window's modifier bits for the page's, with the side of each from the keys held.
uint16_t ModifiersOf(uint32_t modifiers, uint16_t held) {
  uint16_t mods = 0;
  auto side = [&](uint32_t bit, uint16_t left, uint16_t right) {
    if (!(modifiers & bit)) return;
    const uint16_t sides = held & (left | right);
    mods |= sides ? sides : left;
  };
  side(kShiftDown, KMOD_LSHIFT, KMOD_RSHIFT);
  if (modifiers & kAltGraphDown) {
    // AltGr types the third character of a key: right Alt as the window has it; the Ctrl that
    // some systems report with it is not a key held.
    mods |= KMOD_RALT | KMOD_MODE;
  } else {
    side(kCtrlDown, KMOD_LCTRL, KMOD_RCTRL);
    side(kAltDown, KMOD_LALT, KMOD_RALT);
  }
  if (modifiers & kNumLockOn) mods |= KMOD_NUM;
  if (modifiers & kCapsLockOn) mods |= KMOD_CAPS;
  if (modifiers & kScrollLockOn) mods |= KMOD_SCROLL;
  return mods;
}

}  // namespace

SDL_Keycode KeycodeOf(const char* code, const char* key) {
  // An on-screen keyboard gives no place; its named keys are named as their places are.
  const char* place = code[0] ? code : key;
  for (const NamedCode& n : kNamedCodes)
    if (!std::strcmp(place, n.Code)) return n.Key;
  // A letter is the layout's letter, so that Ctrl and Alt chords follow the keycaps.
  if (key[0] && !key[1]) {
    const char c = key[0];
    if (c >= 'a' && c <= 'z') return c;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 'a';
  }
  if (!std::strncmp(code, "Key", 3) && code[3] >= 'A' && code[3] <= 'Z' && !code[4])
    return code[3] - 'A' + 'a';
  if (!std::strncmp(code, "Digit", 5) && code[5] >= '0' && code[5] <= '9' && !code[6])
    return code[5];
  for (const TypingCode& t : kTypingCodes)
    if (!std::strcmp(code, t.Code)) return t.Character;
  // A key of a layout's own (no US place): what it types, when that is plain ASCII.
  if (key[0] > ' ' && key[0] < 127 && !key[1]) return key[0];
  return 0;
}

void BrowserKeys::Track(const char* code, bool down, uint32_t modifiers) {
  const uint16_t bit = ModifierOfCode(code);
  if (down)
    held_ |= bit;
  else
    held_ &= static_cast<uint16_t>(~bit);
  mods_ = ModifiersOf(modifiers, held_);
}

void BrowserKeys::KeyDown(const char* code, const char* key, uint32_t modifiers) {
  Track(code, true, modifiers);
  const SDL_Keycode sym = KeycodeOf(code, key);
  if (sym) input_.KeyDown(sym, mods_);
  // A typing key's text comes with its press, where the window has it as an event of its own.
  if (OneCharacter(key)) input_.Text(key);
  input_.EndOfEvents();
}

void BrowserKeys::KeyUp(const char* code, const char* key, uint32_t modifiers) {
  Track(code, false, modifiers);
  const SDL_Keycode sym = KeycodeOf(code, key);
  if (sym) input_.KeyUp(sym, mods_);
}

void BrowserKeys::Released() {
  held_ = 0;
  mods_ &= static_cast<uint16_t>(KMOD_NUM | KMOD_CAPS | KMOD_SCROLL);
}

}  // namespace web
