#include "hosts/terminal/key_decoder.h"

#include "platform/cp437.h"
#include "platform/mouse_driver.h"
#include "platform/pc_keys.h"

namespace terminal {
namespace {

// Modifier bits as xterm counts them in its sequences (parameter - 1).
constexpr int kModShift = 1, kModAlt = 2, kModCtrl = 4, kModMeta = 8;

using pc::Key;
using pc::KeyForm;

uint8_t ShiftFlags(int mods) {
  uint8_t flags = 0;
  if (mods & kModShift) flags |= kShiftFlag;
  if (mods & (kModAlt | kModMeta)) flags |= kAltFlag;
  if (mods & kModCtrl) flags |= kCtrlFlag;
  return flags;
}

// The form of a PC key that xterm's modifiers pick (Meta counts as Alt).
KeyForm FormOf(int mods) {
  return pc::FormOf(mods & kModShift, mods & kModCtrl, mods & (kModAlt | kModMeta));
}

// The key a control character is typed with, Ctrl held: Ctrl+2 for NUL (as Ctrl+Space and
// Ctrl+@ send it), the letters for 01h..1Ah, then [ \ ] 6 and -.
Key ControlKey(uint8_t b) {
  if (b == 0) return Key::Digit2;
  if (b <= 26) return static_cast<Key>(static_cast<int>(Key::A) + b - 1);
  constexpr Key kAfterLetters[] = {Key::LeftBracket, Key::Backslash, Key::RightBracket, Key::Digit6,
                                   Key::Minus};
  return b < 0x20 ? kAfterLetters[b - 27] : Key::None;
}

Key KeyNumber(int n) {
  switch (n) {
    case 1:
    case 7:
      return Key::Home;
    case 2:
      return Key::Ins;
    case 3:
      return Key::Del;
    case 4:
    case 8:
      return Key::End;
    case 5:
      return Key::PgUp;
    case 6:
      return Key::PgDn;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return static_cast<Key>(static_cast<int>(Key::F1) + n - 11);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return static_cast<Key>(static_cast<int>(Key::F6) + n - 17);
    case 23:
      return Key::F11;
    case 24:
      return Key::F12;
    default:
      return Key::None;
  }
}

// The VT220 numbering of rxvt and the Linux console: F13..F20 are Shift+F3..F10.
Key ShiftedKeyNumber(int n) {
  switch (n) {
    case 25:
      return Key::F3;
    case 26:
      return Key::F4;
    case 28:
      return Key::F5;
    case 29:
      return Key::F6;
    case 31:
      return Key::F7;
    case 32:
      return Key::F8;
    case 33:
      return Key::F9;
    case 34:
      return Key::F10;
    default:
      return Key::None;
  }
}

Key ArrowOf(uint8_t final_byte) {
  switch (final_byte) {
    case 'A':
    case 'a':
      return Key::Up;
    case 'B':
    case 'b':
      return Key::Down;
    case 'C':
    case 'c':
      return Key::Right;
    case 'D':
    case 'd':
      return Key::Left;
    case 'H':
      return Key::Home;
    case 'F':
      return Key::End;
    case 'P':
      return Key::F1;
    case 'Q':
      return Key::F2;
    case 'R':
      return Key::F3;
    case 'S':
      return Key::F4;
    default:
      return Key::None;
  }
}

}  // namespace

void KeyDecoder::Reset() {
  state_ = State::Ground;
  alt_ = paste_ = paste_cr_ = false;
  buttons_ = 0;
  len_ = str_len_ = utf8_left_ = 0;
}

uint64_t KeyDecoder::Deadline() const {
  if (state_ != State::Ground) return last_byte_micros_ + kEscapeTimeoutMicros;
  return paste_ ? last_byte_micros_ + kPasteTimeoutMicros : 0;
}

void KeyDecoder::Expire(uint64_t now_micros, InputSink& sink) {
  if (state_ != State::Ground && now_micros >= last_byte_micros_ + kEscapeTimeoutMicros) {
    State was = state_;
    // A reply that ends in a lone ESC (rxvt-unicode's palette reply) is complete.
    if (was == State::StringEscape)
      FinishString(sink);
    else
      EndSequence();
    // An Esc inside pasted text is not a key; anything else held back is an unfinished
    // sequence, dropped whole.
    if (!paste_ && was == State::Escape) Emit(Key::Esc, KeyForm::Plain, 0, sink);
    if (!paste_ && was == State::EscapeEscape) {
      Emit(Key::Esc, KeyForm::Plain, 0, sink);
      Emit(Key::Esc, KeyForm::Plain, 0, sink);
    }
  }
  // A paste whose end marker never came (a broken terminal, a lost byte) ends after a pause, so
  // that the editing keys work again.
  if (paste_ && now_micros >= last_byte_micros_ + kPasteTimeoutMicros) paste_ = false;
}

void KeyDecoder::Feed(const uint8_t* bytes, size_t count, uint64_t now_micros, InputSink& sink) {
  for (size_t i = 0; i < count; ++i) {
    Expire(now_micros, sink);
    last_byte_micros_ = now_micros;
    Byte(bytes[i], sink);
  }
}

void KeyDecoder::EndSequence() {
  state_ = State::Ground;
  alt_ = false;
  len_ = 0;
  utf8_left_ = 0;
}

void KeyDecoder::StartEscape(InputSink&) {
  state_ = State::Escape;
  alt_ = false;
  len_ = 0;
}

void KeyDecoder::Emit(uint8_t character, uint8_t scan, uint8_t shift, InputSink& sink) {
  ++emitted_;
  sink.Key(DecodedKey{character, scan, shift});
}

void KeyDecoder::Emit(Key key, KeyForm form, uint8_t shift, InputSink& sink) {
  const pc::KeyPair pair = pc::PairOf(key, form);
  if (pair.Given()) Emit(pair.Character, pair.ScanCode, shift, sink);
}

// A terminal sends no key and no mouse report inside a paste: a sequence that is one, while a
// paste is open, means that the paste's end marker was lost. The paste ends there and the key
// acts. Any other sequence (an unknown one, colours in the pasted text, the paste's own markers)
// leaves the paste as it is.
void KeyDecoder::Finish(void (KeyDecoder::*decode)(uint8_t, InputSink&), uint8_t final_byte,
                        InputSink& sink) {
  const bool marker = decode == &KeyDecoder::FinishCsi && final_byte == '~' && len_ == 3 &&
                      seq_[0] == '2' && seq_[1] == '0' && (seq_[2] == '0' || seq_[2] == '1');
  if (!paste_ || marker) {
    (this->*decode)(final_byte, sink);
    return;
  }
  paste_ = false;
  const uint32_t before = emitted_;
  (this->*decode)(final_byte, sink);
  if (emitted_ == before) paste_ = true;
}

void KeyDecoder::FinishAltKey(uint8_t b, InputSink& sink) {
  if (b >= 0x20 && b < 0x7F) {
    AltKey(static_cast<char>(b), sink);
    return;
  }
  if (b == 0x0D)
    Emit(Key::Enter, KeyForm::Alt, kAltFlag, sink);
  else if (b == 0x7F || b == 0x08)
    Emit(Key::Backspace, KeyForm::Alt, kAltFlag, sink);
  else if (b == 0x09)
    Emit(Key::Tab, KeyForm::Alt, kAltFlag, sink);
  else if (b >= 0x01 && b <= 0x1A)  // Ctrl+Alt+letter: as Alt+letter
    Emit(ControlKey(b), KeyForm::Alt, kAltFlag | kCtrlFlag, sink);
}

void KeyDecoder::FinishLinuxFunction(uint8_t b, InputSink& sink) {
  Emit(static_cast<Key>(static_cast<int>(Key::F1) + b - 'A'), KeyForm::Plain, 0, sink);
}

void KeyDecoder::EmitText(char32_t c, InputSink& sink) {
  // Text outside printable ASCII (é, ☺, ◘, €, an emoji) comes as the one character the fields
  // refuse with their tone: as its own code it would act as a mouse move, Alt+D, an editing
  // key or a control key.
  uint8_t code = pc::TypedCharacter(c);
  Emit(code, pc::ScanCodeOfCharacter(code), 0, sink);
}

void KeyDecoder::Byte(uint8_t b, InputSink& sink) {
  switch (state_) {
    case State::Ground:
      Ground(b, sink);
      return;
    case State::Utf8:
      Utf8Byte(b, sink);
      return;
    case State::Escape:
      EscapeByte(b, sink);
      return;
    case State::EscapeEscape:
      EscapeEscapeByte(b, sink);
      return;
    case State::Csi:
    case State::Ss3:
    case State::Discard:
      SequenceByte(b, sink);
      return;
    case State::LinuxFunction:
      LinuxFunctionByte(b, sink);
      return;
    case State::X10Mouse:
      X10MouseByte(b, sink);
      return;
    case State::String:
      StringByte(b, sink);
      return;
    case State::StringEscape:
      StringEscapeByte(b, sink);
      return;
  }
}

void KeyDecoder::Utf8Byte(uint8_t b, InputSink& sink) {
  if ((b & 0xC0) != 0x80) {  // broken: drop what came, start again with this byte
    EndSequence();
    Ground(b, sink);
    return;
  }
  utf8_ = (utf8_ << 6) | (b & 0x3F);
  if (--utf8_left_ > 0) return;
  EndSequence();
  if (utf8_ < utf8_min_ || utf8_ > 0x10FFFF || (utf8_ >= 0xD800 && utf8_ <= 0xDFFF)) return;
  if (eight_bit_meta_ && !paste_ && utf8_ <= 0xFF) {
    FinishAltKey(static_cast<uint8_t>(utf8_ & 0x7F), sink);
    return;
  }
  EmitText(utf8_, sink);
}

void KeyDecoder::EscapeByte(uint8_t b, InputSink& sink) {
  switch (b) {
    case '[':
      state_ = State::Csi;
      return;
    case 'O':
      state_ = State::Ss3;
      return;
    case 'P':
    case ']':
    case '_':
    case '^':
    case 'X':
      state_ = State::String;
      string_kind_ = b;
      str_len_ = 0;
      str_overflow_ = false;
      return;
    case 0x1B:
      state_ = State::EscapeEscape;
      return;
    default:
      break;
  }
  EndSequence();
  if (b >= 0x80) {  // Alt with a non-ASCII character: the character alone
    Ground(b, sink);
    return;
  }
  Finish(&KeyDecoder::FinishAltKey, b, sink);
}

void KeyDecoder::EscapeEscapeByte(uint8_t b, InputSink& sink) {
  if (b == '[' || b == 'O') {
    state_ = b == '[' ? State::Csi : State::Ss3;
    alt_ = true;
    len_ = 0;
    return;
  }
  EndSequence();
  if (!paste_) {
    Emit(Key::Esc, KeyForm::Plain, 0, sink);
    Emit(Key::Esc, KeyForm::Plain, 0, sink);
  }
  Ground(b, sink);
}

void KeyDecoder::SequenceByte(uint8_t b, InputSink& sink) {
  if (b == 0x1B) {
    StartEscape(sink);
    return;
  }
  if (b < 0x20 || b >= 0x7F) {  // a control inside a sequence breaks it
    EndSequence();
    if (b < 0x20 && b != 0x18 && b != 0x1A) Ground(b, sink);
    return;
  }
  if (state_ == State::Discard) {
    if (b >= 0x40) EndSequence();
    return;
  }
  if (b >= 0x40) {  // final byte
    if (state_ == State::Csi && len_ == 0 && b == '[') {
      state_ = State::LinuxFunction;
      return;
    }
    if (state_ == State::Csi && len_ == 0 && b == 'M') {
      state_ = State::X10Mouse;
      return;
    }
    if (state_ == State::Csi)
      Finish(&KeyDecoder::FinishCsi, b, sink);
    else
      Finish(&KeyDecoder::FinishSs3, b, sink);
    return;
  }
  // rxvt ends Shift+key with '$': a final for us when no private marker came first.
  if (state_ == State::Csi && b == '$' && len_ > 0 && seq_[0] >= '0' && seq_[0] <= ';') {
    bool params_only = true;
    for (int i = 0; i < len_; ++i) params_only &= seq_[i] >= 0x30 && seq_[i] <= 0x3F;
    if (params_only) {
      Finish(&KeyDecoder::FinishCsi, b, sink);
      return;
    }
  }
  if (len_ == kMaxSequence) {
    state_ = State::Discard;
    return;
  }
  seq_[len_++] = b;
}

void KeyDecoder::LinuxFunctionByte(uint8_t b, InputSink& sink) {
  EndSequence();
  if (b >= 'A' && b <= 'E') {
    Finish(&KeyDecoder::FinishLinuxFunction, b, sink);
  } else if (b < 0x20 && b != 0x1B) {
    Ground(b, sink);
  } else if (b == 0x1B) {
    StartEscape(sink);
  }
}

void KeyDecoder::X10MouseByte(uint8_t b, InputSink& sink) {
  seq_[len_++] = b;
  if (len_ == 3) Finish(&KeyDecoder::FinishX10Mouse, 0, sink);
}

void KeyDecoder::StringByte(uint8_t b, InputSink& sink) {
  if (b == 0x1B) {
    state_ = State::StringEscape;
    return;
  }
  // BEL ends an operating-system command as ST does (st ends its replies so); CAN and SUB
  // cancel any string.
  if (b == 0x07 && string_kind_ == ']') {
    FinishString(sink);
    return;
  }
  if (b == 0x18 || b == 0x1A) {
    EndSequence();
    return;
  }
  if (str_len_ < kMaxString)
    str_[str_len_++] = b;
  else
    str_overflow_ = true;
}

void KeyDecoder::StringEscapeByte(uint8_t b, InputSink& sink) {
  if (b == '\\') {
    FinishString(sink);
    return;
  }
  // ESC ESC: rxvt-unicode ends its replies with a lone ESC; the second starts what follows.
  if (b == 0x1B) {
    FinishString(sink);
    StartEscape(sink);
    return;
  }
  // ESC without '\': the string is broken; the ESC starts something new.
  EndSequence();
  StartEscape(sink);
  Byte(b, sink);
}

void KeyDecoder::Ground(uint8_t b, InputSink& sink) {
  if (b == 0x1B) {
    StartEscape(sink);
    return;
  }
  if (b >= 0x80) {
    if (b >= 0xC2 && b <= 0xDF)
      utf8_left_ = 1, utf8_min_ = 0x80, utf8_ = b & 0x1F;
    else if (b >= 0xE0 && b <= 0xEF)
      utf8_left_ = 2, utf8_min_ = 0x800, utf8_ = b & 0x0F;
    else if (b >= 0xF0 && b <= 0xF4)
      utf8_left_ = 3, utf8_min_ = 0x10000, utf8_ = b & 0x07;
    else
      return;  // not the start of a character
    state_ = State::Utf8;
    return;
  }
  if (paste_) {
    bool after_cr = paste_cr_;
    paste_cr_ = b == 0x0D;
    if (b == 0x0D || (b == 0x0A && !after_cr))
      Emit(Key::Enter, KeyForm::Plain, 0, sink);
    else if (b == 0x09)
      Emit(Key::Tab, KeyForm::Plain, 0, sink);
    else if (b >= 0x20 && b < 0x7F)
      EmitText(b, sink);
    return;  // other control characters in pasted text are not keys
  }
  if (b >= 0x20 && b < 0x7F) {
    EmitText(b, sink);
    return;
  }
  switch (b) {
    case 0x08:
    case 0x7F:
      Emit(Key::Backspace, KeyForm::Plain, 0, sink);  // whichever it sends
      return;
    case 0x09:
      Emit(Key::Tab, KeyForm::Plain, 0, sink);
      return;
    case 0x0D:
      Emit(Key::Enter, KeyForm::Plain, 0, sink);
      return;
    default:  // Ctrl with a letter, with 2 (NUL), or with [ \ ] 6 -
      Emit(ControlKey(b), KeyForm::Ctrl, kCtrlFlag, sink);
      return;
  }
}

int KeyDecoder::ParseParams(int* params, int max, char* marker) const {
  int i = 0;
  *marker = 0;
  if (len_ > 0 && seq_[0] >= '<' && seq_[0] <= '?') *marker = static_cast<char>(seq_[i++]);
  int n = 0, value = 0;
  bool any = false, sub = false;
  for (;; ++i) {
    uint8_t c = i < len_ ? seq_[i] : 0;
    if (c >= '0' && c <= '9') {
      if (!sub && value < 100000) value = value * 10 + (c - '0');
      any = true;
      continue;
    }
    if (c == ':') {
      sub = true;  // sub-parameters are not used
      continue;
    }
    // ';' ends a parameter; the end of the bytes or an intermediate ends the last one.
    bool last = c != ';';
    if (!(last && n == 0 && !any && i == (*marker ? 1 : 0))) {
      if (n < max) params[n] = any ? value : -1;
      ++n;
    }
    if (last) break;
    value = 0;
    any = sub = false;
  }
  return n < max ? n : max;
}

void KeyDecoder::FinishCsi(uint8_t final_byte, InputSink& sink) {
  CsiParams p = {{-1, -1, -1, -1, -1, -1, -1, -1}, 0};
  char marker = 0;
  p.Count = ParseParams(p.Values, 8, &marker);
  uint8_t intermediate = 0;
  for (int i = 0; i < len_; ++i)
    if (seq_[i] >= 0x20 && seq_[i] <= 0x2F) intermediate = seq_[i];
  bool alt = alt_;
  EndSequence();
  int mods = p.Get(1, 1) - 1;
  if (mods < 0 || mods > 255) mods = 0;
  if (alt) mods |= kModAlt;

  if (FinishMarkedCsi(marker, final_byte, intermediate, p, sink)) return;
  if (marker || (intermediate && final_byte != '$')) return;
  if (cursor_report_expected_ && final_byte == 'R' && !intermediate && p.Count == 2) {
    cursor_report_expected_ = false;
    sink.Reply(DecodedReply{ReplyKind::CursorPosition, p.Get(0, 0), p.Get(1, 0)});
    return;
  }
  if (final_byte == '~' && p.Get(0, 0) == 200) {
    paste_ = true;
    paste_cr_ = false;
    ++paste_number_;
    return;
  }
  if (final_byte == '~' && p.Get(0, 0) == 201) {
    paste_ = false;
    return;
  }
  if (!paste_) FinishCsiKey(final_byte, p, mods, sink);
}

bool KeyDecoder::FinishMarkedCsi(char marker, uint8_t final_byte, uint8_t intermediate,
                                 const CsiParams& p, InputSink& sink) {
  if (marker == '<') {
    if ((final_byte == 'M' || final_byte == 'm') && p.Count >= 3 && intermediate == 0 && !paste_)
      EmitMouse(p.Get(0, 0), p.Get(1, 0), p.Get(2, 0), final_byte == 'm', sink);
  } else if (marker == '?') {
    if (final_byte == 'c' && intermediate == 0) {
      cursor_report_expected_ = false;
      sink.Reply(DecodedReply{ReplyKind::DeviceAttributes, 0, 0});
    } else if (final_byte == 'y' && intermediate == '$' && p.Count >= 2) {
      sink.Reply(DecodedReply{ReplyKind::ModeReport, p.Get(0, 0), p.Get(1, 0)});
    }
  } else if (marker == '>') {
    if (final_byte == 'c' && intermediate == 0)
      sink.Reply(DecodedReply{ReplyKind::SecondaryAttributes, p.Get(1, 0), p.Get(0, -1)});
  } else {
    return false;
  }
  return true;
}

void KeyDecoder::FinishCsiKey(uint8_t final_byte, const CsiParams& p, int mods, InputSink& sink) {
  auto special = [&](Key key, int m) { Emit(key, FormOf(m), ShiftFlags(m), sink); };
  switch (final_byte) {
    case 'A':
    case 'B':
    case 'C':
    case 'D':
    case 'H':
    case 'F':
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      special(ArrowOf(final_byte), mods);
      return;
    case 'a':
    case 'b':
    case 'c':
    case 'd':  // rxvt: Shift+arrow
      special(ArrowOf(final_byte), mods | kModShift);
      return;
    case 'Z':
      Emit(Key::Tab, KeyForm::Shift, kShiftFlag, sink);
      return;
    case '~':
    case '$':
    case '^':
    case '@': {
      int number = p.Get(0, 0);
      if (final_byte == '~' && number == 27) {  // xterm's modifyOtherKeys: 27;mods;code~
        CodedKey(p.Get(2, -1), mods, sink);
        return;
      }
      if (final_byte == '$') mods |= kModShift;
      if (final_byte == '^') mods |= kModCtrl;
      if (final_byte == '@') mods |= kModCtrl | kModShift;
      if (Key key = KeyNumber(number); key != Key::None)
        special(key, mods);
      else
        special(ShiftedKeyNumber(number), mods | kModShift);
      return;
    }
    case 'u':  // a key by its character code with modifiers (kitty)
      CodedKey(p.Get(0, -1), mods, sink);
      return;
    default:
      return;  // focus reports and anything unknown: dropped
  }
}

void KeyDecoder::AltKey(char c, InputSink& sink) {
  Emit(pc::TypingKey(static_cast<uint8_t>(c)), KeyForm::Alt, kAltFlag, sink);
}

void KeyDecoder::CodedKey(int code, int mods, InputSink& sink) {
  uint8_t flags = ShiftFlags(mods);
  bool alt = mods & (kModAlt | kModMeta), ctrl = mods & kModCtrl, shift = mods & kModShift;
  Key named = Key::None;
  switch (code) {
    case 9:
      named = Key::Tab;
      break;
    case 13:
      named = Key::Enter;
      break;
    case 27:
      named = Key::Esc;
      break;
    case 8:
    case 127:
      named = Key::Backspace;
      break;
    default:
      break;
  }
  if (named != Key::None) {
    Emit(named, FormOf(mods), flags, sink);
    return;
  }
  if (code < 0x20 || code == 0x7F || code > 0x10FFFF) return;
  if (code >= 0x7F) {  // no PC key combines modifiers with other characters
    EmitText(static_cast<char32_t>(code), sink);
    return;
  }
  char c = static_cast<char>(code);
  if (alt) {
    AltKey(c, sink);
    return;
  }
  if (ctrl) {
    // The key that types the character, whether the terminal sent it shifted or not; Ctrl+Space
    // is Ctrl+2 here, as the terminal's own NUL for it is.
    const Key key = c == ' ' ? Key::Digit2 : pc::TypingKey(static_cast<uint8_t>(c));
    Emit(key, KeyForm::Ctrl, flags, sink);
    return;
  }
  if (shift && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  Emit(static_cast<uint8_t>(c), pc::ScanCodeOfCharacter(static_cast<uint8_t>(c)), flags, sink);
}

void KeyDecoder::FinishSs3(uint8_t final_byte, InputSink& sink) {
  int p[4] = {-1, -1, -1, -1};
  char marker = 0;
  int n = ParseParams(p, 4, &marker);
  bool alt = alt_;
  bool has_intermediate = false;
  for (int i = 0; i < len_; ++i) has_intermediate |= seq_[i] >= 0x20 && seq_[i] <= 0x2F;
  EndSequence();
  if (paste_ || marker || has_intermediate) return;
  // Modifiers come as ESC O 2 P (old xterm) or ESC O 1;2 P.
  int mods = n >= 2 ? p[1] - 1 : n == 1 ? p[0] - 1 : 0;
  if (mods < 0 || mods > 255) mods = 0;
  if (alt) mods |= kModAlt;
  if (final_byte >= 'a' && final_byte <= 'd') mods |= kModCtrl;  // rxvt: Ctrl+arrow
  if (Key key = ArrowOf(final_byte); key != Key::None) {
    Emit(key, FormOf(mods), ShiftFlags(mods), sink);
    return;
  }
  // The numeric keypad in application mode.
  if (final_byte == 'M') {
    Emit(Key::Enter, KeyForm::Plain, 0, sink);
    return;
  }
  constexpr char kKeypad[] = "*+,-./0123456789";  // ESC O j .. ESC O y
  if (final_byte >= 'j' && final_byte <= 'y')
    EmitText(kKeypad[final_byte - 'j'], sink);
  else if (final_byte == 'X')
    EmitText('=', sink);
}

void KeyDecoder::FinishString(InputSink& sink) {
  uint8_t kind = string_kind_;
  int n = str_len_;
  bool overflow = str_overflow_;
  EndSequence();
  if (overflow) return;
  if (kind == ']') {
    // A colour of the terminal's palette: 4;index;rgb:rrrr/gggg/bbbb.
    if (n > 2 && str_[0] == '4' && str_[1] == ';')
      sink.Reply(DecodedReply{ReplyKind::Colour, 0, 0, str_ + 2, n - 2});
    // The cursor's colour: 12;rgb:rrrr/gggg/bbbb.
    if (n > 3 && str_[0] == '1' && str_[1] == '2' && str_[2] == ';')
      sink.Reply(DecodedReply{ReplyKind::CursorColour, 0, 0, str_ + 3, n - 3});
    return;
  }
  if (kind != 'P' || n < 3) return;
  if ((str_[0] == '0' || str_[0] == '1') && str_[1] == '+' && str_[2] == 'r') {
    // XTGETTCAP reply: 1+r<name>=<value> for a capability the terminal has, 0+r<name> if not.
    sink.Reply(DecodedReply{ReplyKind::Capability, 0, str_[0] - '0', str_ + 3, n - 3});
    return;
  }
  if (str_[1] != '$' || str_[2] != 'r') return;
  if (str_[0] == '1' && str_[n - 1] == 'm') {  // DECRQSS reply for SGR
    sink.Reply(DecodedReply{ReplyKind::Rendition, 0, 1, str_ + 3, n - 4});
    return;
  }
  // DECRQSS reply: 1$r<style> q when the request was understood, 0$r when not.
  if (str_[0] == '0') {
    sink.Reply(DecodedReply{ReplyKind::CursorStyle, 0, -1});
    return;
  }
  if (str_[0] != '1' || n < 5 || str_[n - 2] != ' ' || str_[n - 1] != 'q') return;
  int value = 0;
  for (int i = 3; i < n - 2; ++i) {
    if (str_[i] < '0' || str_[i] > '9' || value > 1000) return;
    value = value * 10 + (str_[i] - '0');
  }
  if (n == 5) value = 0;
  sink.Reply(DecodedReply{ReplyKind::CursorStyle, 0, value});
}

void KeyDecoder::FinishX10Mouse(uint8_t, InputSink& sink) {
  int code = seq_[0] - 32, x = seq_[1] - 32, y = seq_[2] - 32;
  EndSequence();
  if (paste_ || code < 0) return;
  EmitMouse(code, x, y, false, sink);
}

void KeyDecoder::EmitMouse(int code, int x, int y, bool release, InputSink& sink) {
  ++emitted_;                     // a mouse report, even one a PC mouse has no use for
  if (code & (64 | 128)) return;  // wheel and extra buttons: nothing on a PC mouse
  if (x < 1 || y < 1 || x > 10000 || y > 10000) return;
  static constexpr uint8_t kBits[4] = {pc::kLeftButton, pc::kMiddleButton, pc::kRightButton, 0};
  uint8_t bit = kBits[code & 3];
  // Motion names a button held only where its press was reported and no release since:
  // rxvt-unicode reports motion with the last button pressed, released or not.
  const bool motion = code & 32;
  if (release) {
    buttons_ = bit ? static_cast<uint8_t>(buttons_ & ~bit) : 0;
  } else if (bit == 0) {
    buttons_ = 0;  // motion with no button, or the X10 form of a release
  } else if (!motion) {
    buttons_ |= bit;
  }
  uint8_t shift = 0;
  if (code & 4) shift |= kShiftFlag;
  if (code & 8) shift |= kAltFlag;
  if (code & 16) shift |= kCtrlFlag;
  sink.Mouse(DecodedMouse{x - 1, y - 1, buttons_, shift});
}

}  // namespace terminal
