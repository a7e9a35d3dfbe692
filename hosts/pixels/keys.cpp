#include "hosts/pixels/keys.h"

#include "platform/cp437.h"
#include "platform/keyboard.h"
#include "platform/pc_keys.h"

namespace window {
namespace {

using pc::Key;
using pc::KeyForm;

struct SdlKey {
  SDL_Keycode Sdl;
  Key Pc;
};

// The keys that type no text, each the PC key it is in every form.
constexpr SdlKey kNamedKeys[] = {
    {SDLK_ESCAPE, Key::Esc},     {SDLK_BACKSPACE, Key::Backspace},
    {SDLK_TAB, Key::Tab},        {SDLK_RETURN, Key::Enter},
    {SDLK_KP_ENTER, Key::Enter}, {SDLK_F1, Key::F1},
    {SDLK_F2, Key::F2},          {SDLK_F3, Key::F3},
    {SDLK_F4, Key::F4},          {SDLK_F5, Key::F5},
    {SDLK_F6, Key::F6},          {SDLK_F7, Key::F7},
    {SDLK_F8, Key::F8},          {SDLK_F9, Key::F9},
    {SDLK_F10, Key::F10},        {SDLK_F11, Key::F11},
    {SDLK_F12, Key::F12},        {SDLK_INSERT, Key::Ins},
    {SDLK_DELETE, Key::Del},     {SDLK_HOME, Key::Home},
    {SDLK_END, Key::End},        {SDLK_PAGEUP, Key::PgUp},
    {SDLK_PAGEDOWN, Key::PgDn},  {SDLK_UP, Key::Up},
    {SDLK_DOWN, Key::Down},      {SDLK_LEFT, Key::Left},
    {SDLK_RIGHT, Key::Right},    {SDLK_PRINTSCREEN, Key::PrintScreen},
};

// The numeric keypad: cursor keys with Num Lock off (or on with Shift), digits otherwise.
constexpr SdlKey kKeypadKeys[] = {
    {SDLK_KP_0, Key::Keypad0}, {SDLK_KP_1, Key::Keypad1},           {SDLK_KP_2, Key::Keypad2},
    {SDLK_KP_3, Key::Keypad3}, {SDLK_KP_4, Key::Keypad4},           {SDLK_KP_5, Key::Keypad5},
    {SDLK_KP_6, Key::Keypad6}, {SDLK_KP_7, Key::Keypad7},           {SDLK_KP_8, Key::Keypad8},
    {SDLK_KP_9, Key::Keypad9}, {SDLK_KP_PERIOD, Key::KeypadPeriod},
};

// The keypad's operator keys type their character; with Ctrl or Alt they are keys of their own.
struct KeypadOperator {
  SDL_Keycode Sdl;
  char Character;
  Key Pc;
};
constexpr KeypadOperator kKeypadOperators[] = {
    {SDLK_KP_DIVIDE, '/', Key::KeypadSlash},
    {SDLK_KP_MULTIPLY, '*', Key::KeypadStar},
    {SDLK_KP_MINUS, '-', Key::KeypadMinus},
    {SDLK_KP_PLUS, '+', Key::KeypadPlus},
};

KeyForm FormOf(uint16_t mods) {
  return pc::FormOf(mods & KMOD_SHIFT, mods & KMOD_CTRL, mods & KMOD_ALT);
}

KeyMapping KeyOf(PcKey key) {
  KeyMapping m;
  m.Kind = key.Given() ? KeyKind::Key : KeyKind::None;
  m.HasKey = m.Kind == KeyKind::Key;
  m.Key = key;
  return m;
}

KeyMapping ChordOf(char32_t base, PcKey key) {
  KeyMapping m;
  m.Kind = KeyKind::Chord;
  m.HasKey = key.Given();
  m.Key = key;
  m.Base = base;
  return m;
}

// Ctrl or Alt with a key that types this character on its own: the form of the PC key that
// types it unshifted. A key of the layout's own that types a shifted character gives with Alt
// the scan code of the PC key with that character, and nothing with Ctrl.
KeyMapping PrintableChord(char c, uint16_t mods) {
  const auto character = static_cast<uint8_t>(c);
  const Key key = pc::TypingKey(character);
  const KeyForm form = mods & KMOD_ALT ? KeyForm::Alt : KeyForm::Ctrl;
  if (pc::TypesPlain(key, character)) return ChordOf(c, pc::PairOf(key, form));
  if (form == KeyForm::Alt) return ChordOf(c, {0, pc::ScanCodeOfCharacter(character)});
  return ChordOf(c, {});
}

char32_t Lower(char32_t c) {
  return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

// Decodes one UTF-8 sequence at text, moving text past it; 0xFFFD for a broken one.
char32_t NextCodePoint(const char*& text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  char32_t c = p[0];
  int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
  if (extra < 0) {
    ++text;
    return 0xFFFD;
  }
  if (extra) c &= 0x3F >> extra;
  for (int i = 1; i <= extra; ++i) {
    if ((p[i] & 0xC0) != 0x80) {
      text += i;
      return 0xFFFD;
    }
    c = (c << 6) | (p[i] & 0x3F);
  }
  text += extra + 1;
  return c;
}

}  // namespace

KeyMapping MapKeyDown(SDL_Keycode key, uint16_t mods) {
  const bool alt = mods & KMOD_ALT, ctrl = mods & KMOD_CTRL, shift = mods & KMOD_SHIFT;
  if (alt && (key == SDLK_RETURN || key == SDLK_KP_ENTER)) {
    KeyMapping m;
    m.Kind = KeyKind::ToggleFullScreen;
    return m;
  }
  for (const SdlKey& k : kNamedKeys)
    if (k.Sdl == key) return KeyOf(pc::PairOf(k.Pc, FormOf(mods)));
  for (const SdlKey& k : kKeypadKeys) {
    if (k.Sdl != key) continue;
    const bool digits = ((mods & KMOD_NUM) != 0) != shift;
    const bool is_digit = key != SDLK_KP_PERIOD;
    if (alt && is_digit) return ChordOf(U'0' + (key == SDLK_KP_0 ? 0 : key - SDLK_KP_1 + 1), {});
    if (digits && !ctrl && !alt) {
      KeyMapping m;
      m.Kind = KeyKind::Text;
      return m;
    }
    // Shift here has only turned the digits into cursor keys: the key's cursor form.
    return KeyOf(pc::PairOf(k.Pc, pc::FormOf(false, ctrl, alt)));
  }
  for (const KeypadOperator& k : kKeypadOperators) {
    if (k.Sdl != key) continue;
    if (alt || ctrl)
      return ChordOf(static_cast<char32_t>(k.Character), pc::PairOf(k.Pc, FormOf(mods)));
    KeyMapping m;
    m.Kind = KeyKind::Text;
    return m;
  }
  if (key >= 32 && key < 127) {
    if (!alt && !ctrl) {
      KeyMapping m;
      m.Kind = KeyKind::Text;
      return m;
    }
    return PrintableChord(static_cast<char>(key), mods);
  }
  return {};
}

bool KeyInput::KeyDown(SDL_Keycode key, uint16_t mods) {
  FlushChord();
  const KeyMapping m = MapKeyDown(key, mods);
  const bool keypad_digit = m.Kind == KeyKind::Chord && !m.HasKey && key >= SDLK_KP_1 &&
                            key <= SDLK_KP_0 && (mods & KMOD_ALT);
  if (keypad_digit) {
    compose_ = (compose_ < 0 ? 0 : compose_) * 10 + static_cast<int>(m.Base - U'0');
    compose_ %= 1000;
  } else if (m.Kind != KeyKind::None) {
    compose_ = -1;
  }
  if (key == SDLK_INSERT || (key == SDLK_KP_0 && m.Kind == KeyKind::Key)) insert_ = !insert_;
  switch (m.Kind) {
    case KeyKind::ToggleFullScreen:
      return true;
    case KeyKind::Key:
      sink_(m.Key);
      break;
    case KeyKind::Chord:
      chord_pending_ = true;
      chord_ = m;
      chord_altgr_ = (mods & (KMOD_RALT | KMOD_MODE)) != 0;
      chord_text_seen_ = false;
      break;
    case KeyKind::None:
    case KeyKind::Text:
      break;
  }
  return false;
}

void KeyInput::KeyUp(SDL_Keycode key, uint16_t) {
  if ((key == SDLK_LALT || key == SDLK_RALT) && compose_ >= 0) {
    FlushChord();
    sink_({static_cast<uint8_t>(compose_ & 0xFF), 0});
    compose_ = -1;
  }
}

void KeyInput::Text(const char* utf8) {
  if (chord_pending_ && !chord_text_seen_) {
    chord_text_seen_ = true;
    const char* p = utf8;
    const char32_t first = *p ? NextCodePoint(p) : 0;
    if (!(chord_altgr_ && first && Lower(first) != Lower(chord_.Base))) return;
    chord_pending_ = false;  // AltGr typing: the text is what was meant
  }
  FlushChord();
  while (*utf8) {
    // Text outside printable ASCII comes as the character every field refuses with its tone:
    // as its own code page 437 code it could act as a mouse move, Alt+D or an editing key.
    const uint8_t c = pc::TypedCharacter(NextCodePoint(utf8));
    sink_({c, pc::ScanCodeOfCharacter(c)});
  }
}

void KeyInput::EndOfEvents() {
  FlushChord();
}

void KeyInput::FlushChord() {
  if (!chord_pending_) return;
  chord_pending_ = false;
  if (chord_.HasKey) sink_(chord_.Key);
}

uint8_t KeyInput::ShiftFlags(uint16_t mods) const {
  uint8_t flags = 0;
  if (mods & KMOD_RSHIFT) flags |= pc::kRightShiftFlag;
  if (mods & KMOD_LSHIFT) flags |= pc::kLeftShiftFlag;
  if (mods & KMOD_CTRL) flags |= pc::kCtrlFlag;
  if (mods & KMOD_ALT) flags |= pc::kAltFlag;
  if (mods & KMOD_SCROLL) flags |= 0x10;
  if (mods & KMOD_NUM) flags |= 0x20;
  if (mods & KMOD_CAPS) flags |= 0x40;
  if (insert_) flags |= 0x80;
  return flags;
}

}  // namespace window
