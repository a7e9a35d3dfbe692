#include "hosts/pixels/keys.h"

#include "platform/cp437.h"
#include "platform/keyboard.h"
#include "platform/pc_keys.h"

namespace pixels {
namespace {

using pc::KeyForm;

struct NamedKey {
  KeyName Name;
  pc::Key Pc;
};

// The keys that type no text, each the PC key it is in every form.
constexpr NamedKey kNamedKeys[] = {
    {KeyName::Esc, pc::Key::Esc},
    {KeyName::Backspace, pc::Key::Backspace},
    {KeyName::Tab, pc::Key::Tab},
    {KeyName::Enter, pc::Key::Enter},
    {KeyName::F1, pc::Key::F1},
    {KeyName::F2, pc::Key::F2},
    {KeyName::F3, pc::Key::F3},
    {KeyName::F4, pc::Key::F4},
    {KeyName::F5, pc::Key::F5},
    {KeyName::F6, pc::Key::F6},
    {KeyName::F7, pc::Key::F7},
    {KeyName::F8, pc::Key::F8},
    {KeyName::F9, pc::Key::F9},
    {KeyName::F10, pc::Key::F10},
    {KeyName::F11, pc::Key::F11},
    {KeyName::F12, pc::Key::F12},
    {KeyName::Ins, pc::Key::Ins},
    {KeyName::Del, pc::Key::Del},
    {KeyName::Home, pc::Key::Home},
    {KeyName::End, pc::Key::End},
    {KeyName::PgUp, pc::Key::PgUp},
    {KeyName::PgDn, pc::Key::PgDn},
    {KeyName::Up, pc::Key::Up},
    {KeyName::Down, pc::Key::Down},
    {KeyName::Left, pc::Key::Left},
    {KeyName::Right, pc::Key::Right},
    {KeyName::PrintScreen, pc::Key::PrintScreen},
};

// The numeric keypad: cursor keys with Num Lock off (or on with Shift), digits otherwise.
constexpr NamedKey kKeypadKeys[] = {
    {KeyName::Keypad0, pc::Key::Keypad0},           {KeyName::Keypad1, pc::Key::Keypad1},
    {KeyName::Keypad2, pc::Key::Keypad2},           {KeyName::Keypad3, pc::Key::Keypad3},
    {KeyName::Keypad4, pc::Key::Keypad4},           {KeyName::Keypad5, pc::Key::Keypad5},
    {KeyName::Keypad6, pc::Key::Keypad6},           {KeyName::Keypad7, pc::Key::Keypad7},
    {KeyName::Keypad8, pc::Key::Keypad8},           {KeyName::Keypad9, pc::Key::Keypad9},
    {KeyName::KeypadPeriod, pc::Key::KeypadPeriod},
};

// The keypad's operator keys type their character; with Ctrl or Alt they are keys of their own.
struct KeypadOperator {
  KeyName Name;
  char Character;
  pc::Key Pc;
};
constexpr KeypadOperator kKeypadOperators[] = {
    {KeyName::KeypadSlash, '/', pc::Key::KeypadSlash},
    {KeyName::KeypadStar, '*', pc::Key::KeypadStar},
    {KeyName::KeypadMinus, '-', pc::Key::KeypadMinus},
    {KeyName::KeypadPlus, '+', pc::Key::KeypadPlus},
};

bool IsKeypadDigit(KeyName name) {
  return name >= KeyName::Keypad0 && name <= KeyName::Keypad9;
}

KeyForm FormOf(Modifiers mods) {
  return pc::FormOf(mods & kShift, mods & kCtrl, mods & kAlt);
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
KeyMapping PrintableChord(char c, Modifiers mods) {
  const auto character = static_cast<uint8_t>(c);
  const pc::Key key = pc::TypingKey(character);
  const KeyForm form = mods & kAlt ? KeyForm::Alt : KeyForm::Ctrl;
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

KeyMapping MapKeyDown(Key key, Modifiers mods) {
  const bool alt = mods & kAlt, ctrl = mods & kCtrl, shift = mods & kShift;
  if (alt && key.Name == KeyName::Enter) {
    KeyMapping m;
    m.Kind = KeyKind::ToggleFullScreen;
    return m;
  }
  for (const NamedKey& k : kNamedKeys)
    if (k.Name == key.Name) return KeyOf(pc::PairOf(k.Pc, FormOf(mods)));
  for (const NamedKey& k : kKeypadKeys) {
    if (k.Name != key.Name) continue;
    const bool digits = ((mods & kNumLock) != 0) != shift;
    const bool is_digit = IsKeypadDigit(key.Name);
    if (alt && is_digit)
      return ChordOf(U'0' + (static_cast<int>(key.Name) - static_cast<int>(KeyName::Keypad0)), {});
    if (digits && !ctrl && !alt) {
      KeyMapping m;
      m.Kind = KeyKind::Text;
      return m;
    }
    // Shift here has only turned the digits into cursor keys: the key's cursor form.
    return KeyOf(pc::PairOf(k.Pc, pc::FormOf(false, ctrl, alt)));
  }
  for (const KeypadOperator& k : kKeypadOperators) {
    if (k.Name != key.Name) continue;
    if (alt || ctrl)
      return ChordOf(static_cast<char32_t>(k.Character), pc::PairOf(k.Pc, FormOf(mods)));
    KeyMapping m;
    m.Kind = KeyKind::Text;
    return m;
  }
  if (key.Name == KeyName::Typing && key.Character >= 32 && key.Character < 127) {
    if (!alt && !ctrl) {
      KeyMapping m;
      m.Kind = KeyKind::Text;
      return m;
    }
    return PrintableChord(key.Character, mods);
  }
  return {};
}

bool KeyInput::KeyDown(Key key, Modifiers mods) {
  FlushChord();
  const KeyMapping m = MapKeyDown(key, mods);
  const bool keypad_digit =
      m.Kind == KeyKind::Chord && !m.HasKey && IsKeypadDigit(key.Name) && (mods & kAlt);
  if (keypad_digit) {
    compose_ = (compose_ < 0 ? 0 : compose_) * 10 + static_cast<int>(m.Base - U'0');
    compose_ %= 1000;
  } else if (m.Kind != KeyKind::None) {
    compose_ = -1;
  }
  if (key.Name == KeyName::Ins || (key.Name == KeyName::Keypad0 && m.Kind == KeyKind::Key))
    insert_ = !insert_;
  switch (m.Kind) {
    case KeyKind::ToggleFullScreen:
      return true;
    case KeyKind::Key:
      sink_(m.Key);
      break;
    case KeyKind::Chord:
      chord_pending_ = true;
      chord_ = m;
      chord_altgr_ = (mods & (kRightAlt | kAltGr)) != 0;
      chord_text_seen_ = false;
      break;
    case KeyKind::None:
    case KeyKind::Text:
      break;
  }
  return false;
}

void KeyInput::KeyUp(Key key, Modifiers) {
  if ((key.Name == KeyName::LeftAlt || key.Name == KeyName::RightAlt) && compose_ >= 0) {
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

uint8_t KeyInput::ShiftFlags(Modifiers mods) const {
  uint8_t flags = 0;
  if (mods & kRightShift) flags |= pc::kRightShiftFlag;
  if (mods & kLeftShift) flags |= pc::kLeftShiftFlag;
  if (mods & kCtrl) flags |= pc::kCtrlFlag;
  if (mods & kAlt) flags |= pc::kAltFlag;
  if (mods & kScrollLock) flags |= 0x10;
  if (mods & kNumLock) flags |= 0x20;
  if (mods & kCapsLock) flags |= 0x40;
  if (insert_) flags |= 0x80;
  return flags;
}

}  // namespace pixels
