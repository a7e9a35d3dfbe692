#include "platform/window/keys.h"

#include "platform/cp437.h"

namespace window {
namespace {

// A key whose PC pairs differ with the modifiers: character and scan code plain, with Shift,
// with Ctrl and with Alt. A scan code of 0 in a modified form means the PC gives nothing.
struct KeyForms {
  PcKey Plain, Shift, Ctrl, Alt;
};

constexpr PcKey Ext(uint8_t scan) {
  return {0, scan};
}
constexpr PcKey kNone{0, 0};

struct NamedForms {
  SDL_Keycode Key;
  KeyForms Forms;
};

// The cursor block and the keys above it: the same scan codes with or without Shift.
constexpr NamedForms kEditingKeys[] = {
    {SDLK_HOME, {Ext(71), Ext(71), Ext(119), Ext(151)}},
    {SDLK_UP, {Ext(72), Ext(72), Ext(141), Ext(152)}},
    {SDLK_PAGEUP, {Ext(73), Ext(73), Ext(132), Ext(153)}},
    {SDLK_LEFT, {Ext(75), Ext(75), Ext(115), Ext(155)}},
    {SDLK_RIGHT, {Ext(77), Ext(77), Ext(116), Ext(157)}},
    {SDLK_END, {Ext(79), Ext(79), Ext(117), Ext(159)}},
    {SDLK_DOWN, {Ext(80), Ext(80), Ext(145), Ext(160)}},
    {SDLK_PAGEDOWN, {Ext(81), Ext(81), Ext(118), Ext(161)}},
    {SDLK_INSERT, {Ext(82), Ext(82), Ext(146), Ext(162)}},
    {SDLK_DELETE, {Ext(83), Ext(83), Ext(147), Ext(163)}},
    {SDLK_ESCAPE, {{27, 1}, {27, 1}, {27, 1}, Ext(1)}},
    {SDLK_BACKSPACE, {{8, 14}, {8, 14}, {127, 14}, Ext(14)}},
    {SDLK_TAB, {{9, 15}, Ext(15), Ext(148), Ext(165)}},
    {SDLK_RETURN, {{13, 28}, {13, 28}, {10, 28}, kNone}},
    {SDLK_KP_ENTER, {{13, 28}, {13, 28}, {10, 28}, kNone}},
    {SDLK_PRINTSCREEN, {kNone, kNone, Ext(114), kNone}},
    {SDLK_F11, {Ext(133), Ext(135), Ext(137), Ext(139)}},
    {SDLK_F12, {Ext(134), Ext(136), Ext(138), Ext(140)}},
};

// The numeric keypad as cursor keys (Num Lock off, or on with Shift).
constexpr NamedForms kKeypadKeys[] = {
    {SDLK_KP_7, {Ext(71), Ext(71), Ext(119), kNone}},
    {SDLK_KP_8, {Ext(72), Ext(72), Ext(141), kNone}},
    {SDLK_KP_9, {Ext(73), Ext(73), Ext(132), kNone}},
    {SDLK_KP_4, {Ext(75), Ext(75), Ext(115), kNone}},
    {SDLK_KP_5, {Ext(76), Ext(76), Ext(143), kNone}},
    {SDLK_KP_6, {Ext(77), Ext(77), Ext(116), kNone}},
    {SDLK_KP_1, {Ext(79), Ext(79), Ext(117), kNone}},
    {SDLK_KP_2, {Ext(80), Ext(80), Ext(145), kNone}},
    {SDLK_KP_3, {Ext(81), Ext(81), Ext(118), kNone}},
    {SDLK_KP_0, {Ext(82), Ext(82), Ext(146), kNone}},
    {SDLK_KP_PERIOD, {Ext(83), Ext(83), Ext(147), kNone}},
};

// The keypad's operator keys type their character; with Ctrl or Alt they are keys of their own.
struct KeypadOperator {
  SDL_Keycode Key;
  char Character;
  PcKey Ctrl, Alt;
};
constexpr KeypadOperator kKeypadOperators[] = {
    {SDLK_KP_DIVIDE, '/', Ext(149), Ext(164)},
    {SDLK_KP_MULTIPLY, '*', Ext(150), Ext(55)},
    {SDLK_KP_MINUS, '-', Ext(142), Ext(74)},
    {SDLK_KP_PLUS, '+', Ext(144), Ext(78)},
};

// Scan codes of the US keyboard by the character a key types unshifted and shifted.
constexpr char kUnshifted[] = "1234567890-=qwertyuiop[]asdfghjkl;'`\\zxcvbnm,./";
constexpr char kShifted[] = "!@#$%^&*()_+QWERTYUIOP{}ASDFGHJKL:\"~|ZXCVBNM<>?";
constexpr uint8_t kScanCodes[] = {2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 16, 17, 18, 19,
                                  20, 21, 22, 23, 24, 25, 26, 27, 30, 31, 32, 33, 34, 35, 36, 37,
                                  38, 39, 40, 41, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53};
static_assert(sizeof kUnshifted - 1 == sizeof kScanCodes);
static_assert(sizeof kShifted - 1 == sizeof kScanCodes);

PcKey Pick(const KeyForms& forms, uint16_t mods) {
  if (mods & KMOD_ALT) return forms.Alt;
  if (mods & KMOD_CTRL) return forms.Ctrl;
  if (mods & KMOD_SHIFT) return forms.Shift;
  return forms.Plain;
}

KeyMapping KeyOf(PcKey key) {
  KeyMapping m;
  m.Kind = key.ScanCode || key.Character ? KeyKind::Key : KeyKind::None;
  m.HasKey = m.Kind == KeyKind::Key;
  m.Key = key;
  return m;
}

KeyMapping ChordOf(char32_t base, PcKey key) {
  KeyMapping m;
  m.Kind = KeyKind::Chord;
  m.HasKey = key.ScanCode || key.Character;
  m.Key = key;
  m.Base = base;
  return m;
}

// Ctrl or Alt with a key that types this character on its own.
KeyMapping PrintableChord(char c, uint16_t mods) {
  const uint8_t scan = ScanCodeOfCharacter(static_cast<uint8_t>(c));
  const bool letter = c >= 'a' && c <= 'z';
  if (mods & KMOD_ALT) {
    if (c >= '1' && c <= '9') return ChordOf(c, Ext(static_cast<uint8_t>(120 + c - '1')));
    if (c == '0') return ChordOf(c, Ext(129));
    if (c == '-') return ChordOf(c, Ext(130));
    if (c == '=') return ChordOf(c, Ext(131));
    if (c == ' ') return ChordOf(c, {32, 57});
    return ChordOf(c, Ext(scan));
  }
  // Ctrl: the control characters of the letters and of a few punctuation keys.
  if (letter) return ChordOf(c, {static_cast<uint8_t>(c - 'a' + 1), scan});
  switch (c) {
    case '[':
      return ChordOf(c, {27, 26});
    case '\\':
      return ChordOf(c, {28, 43});
    case ']':
      return ChordOf(c, {29, 27});
    case '6':
      return ChordOf(c, {30, 7});
    case '-':
      return ChordOf(c, {31, 12});
    case '2':
      return ChordOf(c, Ext(3));
    case ' ':
      return ChordOf(c, {32, 57});
    default:
      return ChordOf(c, kNone);
  }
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

uint8_t ScanCodeOfCharacter(uint8_t character) {
  if (character == ' ') return 57;
  for (size_t i = 0; i < sizeof kScanCodes; ++i)
    if (kUnshifted[i] == character || kShifted[i] == character) return kScanCodes[i];
  return 0;
}

KeyMapping MapKeyDown(SDL_Keycode key, uint16_t mods) {
  const bool alt = mods & KMOD_ALT, ctrl = mods & KMOD_CTRL, shift = mods & KMOD_SHIFT;
  if (alt && (key == SDLK_RETURN || key == SDLK_KP_ENTER)) {
    KeyMapping m;
    m.Kind = KeyKind::ToggleFullScreen;
    return m;
  }
  if (key >= SDLK_F1 && key <= SDLK_F10) {
    const auto n = static_cast<uint8_t>(key - SDLK_F1);
    return KeyOf(Pick({Ext(59 + n), Ext(84 + n), Ext(94 + n), Ext(104 + n)}, mods));
  }
  for (const NamedForms& k : kEditingKeys)
    if (k.Key == key) return KeyOf(Pick(k.Forms, mods));
  for (const NamedForms& k : kKeypadKeys) {
    if (k.Key != key) continue;
    const bool digits = ((mods & KMOD_NUM) != 0) != shift;
    const bool is_digit = key != SDLK_KP_PERIOD;
    if (alt && is_digit) return ChordOf(U'0' + (key == SDLK_KP_0 ? 0 : key - SDLK_KP_1 + 1), kNone);
    if (digits && !ctrl && !alt) {
      KeyMapping m;
      m.Kind = KeyKind::Text;
      return m;
    }
    return KeyOf(Pick(k.Forms, mods));
  }
  for (const KeypadOperator& k : kKeypadOperators) {
    if (k.Key != key) continue;
    if (alt) return ChordOf(static_cast<char32_t>(k.Character), k.Alt);
    if (ctrl) return ChordOf(static_cast<char32_t>(k.Character), k.Ctrl);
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
    sink_({c, ScanCodeOfCharacter(c)});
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
  if (mods & KMOD_RSHIFT) flags |= 0x01;
  if (mods & KMOD_LSHIFT) flags |= 0x02;
  if (mods & KMOD_CTRL) flags |= 0x04;
  if (mods & KMOD_ALT) flags |= 0x08;
  if (mods & KMOD_SCROLL) flags |= 0x10;
  if (mods & KMOD_NUM) flags |= 0x20;
  if (mods & KMOD_CAPS) flags |= 0x40;
  if (insert_) flags |= 0x80;
  return flags;
}

}  // namespace window
