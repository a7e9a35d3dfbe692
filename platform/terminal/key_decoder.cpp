#include "platform/terminal/key_decoder.h"

#include "platform/cp437.h"
#include "platform/mouse_driver.h"

namespace terminal {
namespace {

// Modifier bits as xterm counts them in its sequences (parameter - 1).
constexpr int kModShift = 1, kModAlt = 2, kModCtrl = 4, kModMeta = 8;

enum Special : uint8_t {
  kUp,
  kDown,
  kRight,
  kLeft,
  kHome,
  kEnd,
  kPgUp,
  kPgDn,
  kIns,
  kDel,
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
  kNoKey,
};

struct Scans {
  uint8_t Plain, Shift, Ctrl, Alt;
};

// Scan codes of the PC's enhanced keyboard for each special key, by modifier.
constexpr Scans kSpecialScans[] = {
    {72, 72, 141, 152},   {80, 80, 145, 160},   {77, 77, 116, 157}, {75, 75, 115, 155},
    {71, 71, 119, 151},   {79, 79, 117, 159},   {73, 73, 132, 153}, {81, 81, 118, 161},
    {82, 82, 146, 162},   {83, 83, 147, 163},   {59, 84, 94, 104},  {60, 85, 95, 105},
    {61, 86, 96, 106},    {62, 87, 97, 107},    {63, 88, 98, 108},  {64, 89, 99, 109},
    {65, 90, 100, 110},   {66, 91, 101, 111},   {67, 92, 102, 112}, {68, 93, 103, 113},
    {133, 135, 137, 139}, {134, 136, 138, 140},
};

uint8_t ShiftFlags(int mods) {
  uint8_t flags = 0;
  if (mods & kModShift) flags |= kShiftFlag;
  if (mods & (kModAlt | kModMeta)) flags |= kAltFlag;
  if (mods & kModCtrl) flags |= kCtrlFlag;
  return flags;
}

// The unshifted key of a printable ASCII character on a US keyboard.
char BaseKey(char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
  constexpr char kShifted[] = "!@#$%^&*()_+{}:\"~|<>?";
  constexpr char kBase[] = "1234567890-=[];'`\\,./";
  for (int i = 0; kShifted[i]; ++i)
    if (kShifted[i] == c) return kBase[i];
  return c;
}

// The scan code of a printable ASCII character's key.
uint8_t ScanOfAscii(char c) {
  char k = BaseKey(c);
  constexpr const char* kRows[] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'`", "zxcvbnm,./"};
  constexpr uint8_t kFirst[] = {2, 16, 30, 44};
  for (int r = 0; r < 4; ++r)
    for (int i = 0; kRows[r][i]; ++i)
      if (kRows[r][i] == k) return static_cast<uint8_t>(kFirst[r] + i);
  if (k == '\\') return 43;
  if (k == ' ') return 57;
  return 0;
}

Special KeyNumber(int n) {
  switch (n) {
    case 1:
    case 7:
      return kHome;
    case 2:
      return kIns;
    case 3:
      return kDel;
    case 4:
    case 8:
      return kEnd;
    case 5:
      return kPgUp;
    case 6:
      return kPgDn;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return static_cast<Special>(kF1 + n - 11);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return static_cast<Special>(kF6 + n - 17);
    case 23:
      return kF11;
    case 24:
      return kF12;
    default:
      return kNoKey;
  }
}

// The VT220 numbering of rxvt and the Linux console: F13..F20 are Shift+F3..F10.
Special ShiftedKeyNumber(int n) {
  switch (n) {
    case 25:
      return kF3;
    case 26:
      return kF4;
    case 28:
      return kF5;
    case 29:
      return kF6;
    case 31:
      return kF7;
    case 32:
      return kF8;
    case 33:
      return kF9;
    case 34:
      return kF10;
    default:
      return kNoKey;
  }
}

Special ArrowOf(uint8_t final_byte) {
  switch (final_byte) {
    case 'A':
    case 'a':
      return kUp;
    case 'B':
    case 'b':
      return kDown;
    case 'C':
    case 'c':
      return kRight;
    case 'D':
    case 'd':
      return kLeft;
    case 'H':
      return kHome;
    case 'F':
      return kEnd;
    case 'P':
      return kF1;
    case 'Q':
      return kF2;
    case 'R':
      return kF3;
    case 'S':
      return kF4;
    default:
      return kNoKey;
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
    EndSequence();
    // An Esc inside pasted text is not a key; anything else held back is an unfinished
    // sequence, dropped whole.
    if (!paste_ && was == State::Escape) Emit(27, 1, 0, sink);
    if (!paste_ && was == State::EscapeEscape) {
      Emit(27, 1, 0, sink);
      Emit(27, 1, 0, sink);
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
    Emit(0, 28, kAltFlag, sink);
  else if (b == 0x7F || b == 0x08)
    Emit(0, 14, kAltFlag, sink);
  else if (b == 0x09)
    Emit(0, 165, kAltFlag, sink);
  else if (b >= 0x01 && b <= 0x1A)  // Ctrl+Alt+letter: as Alt+letter
    Emit(0, ScanOfAscii(static_cast<char>('a' + b - 1)), kAltFlag | kCtrlFlag, sink);
}

void KeyDecoder::FinishLinuxFunction(uint8_t b, InputSink& sink) {
  Emit(0, kSpecialScans[kF1 + b - 'A'].Plain, 0, sink);
}

void KeyDecoder::EmitText(char32_t c, InputSink& sink) {
  // Text outside printable ASCII (é, ☺, ◘, €, an emoji) comes as the one character the fields
  // refuse with their tone: as its own code it would act as a mouse move, Alt+D, an editing
  // key or a control key.
  uint8_t code = pc::TypedCharacter(c);
  uint8_t scan = code == pc::kRefusedCharacter ? 0 : ScanOfAscii(static_cast<char>(code));
  Emit(code, scan, 0, sink);
}

void KeyDecoder::Byte(uint8_t b, InputSink& sink) {
  switch (state_) {
    case State::Ground:
      Ground(b, sink);
      return;

    case State::Utf8:
      if ((b & 0xC0) != 0x80) {  // broken: drop what came, start again with this byte
        EndSequence();
        Ground(b, sink);
        return;
      }
      utf8_ = (utf8_ << 6) | (b & 0x3F);
      if (--utf8_left_ > 0) return;
      EndSequence();
      if (utf8_ >= utf8_min_ && utf8_ <= 0x10FFFF && (utf8_ < 0xD800 || utf8_ > 0xDFFF))
        EmitText(utf8_, sink);
      return;

    case State::Escape:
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
      return;

    case State::EscapeEscape:
      if (b == '[' || b == 'O') {
        state_ = b == '[' ? State::Csi : State::Ss3;
        alt_ = true;
        len_ = 0;
        return;
      }
      EndSequence();
      if (!paste_) {
        Emit(27, 1, 0, sink);
        Emit(27, 1, 0, sink);
      }
      Ground(b, sink);
      return;

    case State::Csi:
    case State::Ss3:
    case State::Discard:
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
      return;

    case State::LinuxFunction:
      EndSequence();
      if (b >= 'A' && b <= 'E') {
        Finish(&KeyDecoder::FinishLinuxFunction, b, sink);
      } else if (b < 0x20 && b != 0x1B) {
        Ground(b, sink);
      } else if (b == 0x1B) {
        StartEscape(sink);
      }
      return;

    case State::X10Mouse:
      seq_[len_++] = b;
      if (len_ == 3) Finish(&KeyDecoder::FinishX10Mouse, 0, sink);
      return;

    case State::String:
      if (b == 0x1B) {
        state_ = State::StringEscape;
        return;
      }
      if (b == 0x07 && string_kind_ == ']') {
        EndSequence();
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
      return;

    case State::StringEscape:
      if (b == '\\') {
        FinishString(sink);
        return;
      }
      // ESC without '\': the string is broken; the ESC starts something new.
      EndSequence();
      StartEscape(sink);
      Byte(b, sink);
      return;
  }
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
      Emit(13, 28, 0, sink);
    else if (b == 0x09)
      Emit(9, 15, 0, sink);
    else if (b >= 0x20 && b < 0x7F)
      EmitText(b, sink);
    return;  // other control characters in pasted text are not keys
  }
  if (b >= 0x20 && b < 0x7F) {
    EmitText(b, sink);
    return;
  }
  switch (b) {
    case 0x00:
      Emit(0, 3, kCtrlFlag, sink);
      return;  // Ctrl+2 (Ctrl+@, Ctrl+Space)
    case 0x08:
    case 0x7F:
      Emit(8, 14, 0, sink);
      return;  // Backspace, whichever it sends
    case 0x09:
      Emit(9, 15, 0, sink);
      return;
    case 0x0A:
      Emit(10, 36, kCtrlFlag, sink);
      return;
    case 0x0D:
      Emit(13, 28, 0, sink);
      return;
    case 0x1C:
      Emit(28, 43, kCtrlFlag, sink);
      return;
    case 0x1D:
      Emit(29, 27, kCtrlFlag, sink);
      return;
    case 0x1E:
      Emit(30, 7, kCtrlFlag, sink);
      return;
    case 0x1F:
      Emit(31, 12, kCtrlFlag, sink);
      return;
    default:  // Ctrl+letter
      Emit(b, ScanOfAscii(static_cast<char>('a' + b - 1)), kCtrlFlag, sink);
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
  int p[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
  char marker = 0;
  int n = ParseParams(p, 8, &marker);
  uint8_t intermediate = 0;
  for (int i = 0; i < len_; ++i)
    if (seq_[i] >= 0x20 && seq_[i] <= 0x2F) intermediate = seq_[i];
  bool alt = alt_;
  EndSequence();
  auto param = [&](int i, int fallback) { return i < n && p[i] >= 0 ? p[i] : fallback; };
  int mods = param(1, 1) - 1;
  if (mods < 0 || mods > 255) mods = 0;
  if (alt) mods |= kModAlt;

  auto special = [&](Special key, int m) {
    if (key == kNoKey || paste_) return;
    const Scans& s = kSpecialScans[key];
    uint8_t scan = (m & (kModAlt | kModMeta)) ? s.Alt
                   : (m & kModCtrl)           ? s.Ctrl
                   : (m & kModShift)          ? s.Shift
                                              : s.Plain;
    Emit(0, scan, ShiftFlags(m), sink);
  };

  if (marker == '<') {
    if ((final_byte == 'M' || final_byte == 'm') && n >= 3 && intermediate == 0 && !paste_)
      EmitMouse(param(0, 0), param(1, 0), param(2, 0), final_byte == 'm', sink);
    return;
  }
  if (marker == '?') {
    if (final_byte == 'c' && intermediate == 0)
      sink.Reply(DecodedReply{ReplyKind::DeviceAttributes, 0, 0});
    else if (final_byte == 'y' && intermediate == '$' && n >= 2)
      sink.Reply(DecodedReply{ReplyKind::ModeReport, param(0, 0), param(1, 0)});
    return;
  }
  if (marker || (intermediate && final_byte != '$')) return;

  if (final_byte == '~' && param(0, 0) == 200) {
    paste_ = true;
    paste_cr_ = false;
    ++paste_number_;
    return;
  }
  if (final_byte == '~' && param(0, 0) == 201) {
    paste_ = false;
    return;
  }
  if (paste_) return;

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
      Emit(0, 15, kShiftFlag, sink);
      return;
    case '~':
    case '$':
    case '^':
    case '@': {
      int number = param(0, 0);
      if (final_byte == '~' && number == 27) {  // xterm's modifyOtherKeys: 27;mods;code~
        CodedKey(param(2, -1), mods, sink);
        return;
      }
      if (final_byte == '$') mods |= kModShift;
      if (final_byte == '^') mods |= kModCtrl;
      if (final_byte == '@') mods |= kModCtrl | kModShift;
      if (Special key = KeyNumber(number); key != kNoKey)
        special(key, mods);
      else
        special(ShiftedKeyNumber(number), mods | kModShift);
      return;
    }
    case 'u':  // a key by its character code with modifiers (kitty)
      CodedKey(param(0, -1), mods, sink);
      return;
    default:
      return;  // focus reports and anything unknown: dropped
  }
}

void KeyDecoder::AltKey(char c, InputSink& sink) {
  char k = BaseKey(c);
  uint8_t flags = kAltFlag;
  if (k >= '1' && k <= '9')
    Emit(0, static_cast<uint8_t>(120 + k - '1'), flags, sink);
  else if (k == '0')
    Emit(0, 129, flags, sink);
  else if (k == '-')
    Emit(0, 130, flags, sink);
  else if (k == '=')
    Emit(0, 131, flags, sink);
  else if (k == ' ')
    Emit(' ', 57, flags, sink);
  else if (uint8_t scan = ScanOfAscii(k))
    Emit(0, scan, flags, sink);
}

void KeyDecoder::CodedKey(int code, int mods, InputSink& sink) {
  uint8_t flags = ShiftFlags(mods);
  bool alt = mods & (kModAlt | kModMeta), ctrl = mods & kModCtrl, shift = mods & kModShift;
  switch (code) {
    case 9:
      if (alt)
        Emit(0, 165, flags, sink);
      else if (ctrl)
        Emit(0, 148, flags, sink);
      else if (shift)
        Emit(0, 15, flags, sink);
      else
        Emit(9, 15, flags, sink);
      return;
    case 13:
      if (alt)
        Emit(0, 28, flags, sink);
      else
        Emit(ctrl ? 10 : 13, 28, flags, sink);
      return;
    case 27:
      if (alt)
        Emit(0, 1, flags, sink);
      else
        Emit(27, 1, flags, sink);
      return;
    case 8:
    case 127:
      if (alt)
        Emit(0, 14, flags, sink);
      else
        Emit(ctrl ? 127 : 8, 14, flags, sink);
      return;
    default:
      break;
  }
  if (code < 0x20 || code == 0x7F || code > 0x10FFFF) return;
  if (code >= 0x7F) {  // no PC key combines modifiers with other characters
    EmitText(static_cast<char32_t>(code), sink);
    return;
  }
  char c = static_cast<char>(code);
  if (alt || ctrl) {
    char k = BaseKey(c);
    if (alt) {
      AltKey(k, sink);
      return;
    }
    if (k >= 'a' && k <= 'z')
      Emit(static_cast<uint8_t>(k - 'a' + 1), ScanOfAscii(k), flags, sink);
    else if (k == '2' || k == ' ')
      Emit(0, 3, flags, sink);
    else if (k == '[')
      Emit(27, 26, flags, sink);
    else if (k == '\\')
      Emit(28, 43, flags, sink);
    else if (k == ']')
      Emit(29, 27, flags, sink);
    else if (k == '6')
      Emit(30, 7, flags, sink);
    else if (k == '-')
      Emit(31, 12, flags, sink);
    return;
  }
  if (shift && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  Emit(static_cast<uint8_t>(c), ScanOfAscii(c), flags, sink);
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
  if (Special key = ArrowOf(final_byte); key != kNoKey) {
    const Scans& s = kSpecialScans[key];
    uint8_t scan = (mods & (kModAlt | kModMeta)) ? s.Alt
                   : (mods & kModCtrl)           ? s.Ctrl
                   : (mods & kModShift)          ? s.Shift
                                                 : s.Plain;
    Emit(0, scan, ShiftFlags(mods), sink);
    return;
  }
  // The numeric keypad in application mode.
  if (final_byte == 'M') {
    Emit(13, 28, 0, sink);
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
  if (release) {
    buttons_ = bit ? static_cast<uint8_t>(buttons_ & ~bit) : 0;
  } else if (bit == 0) {
    buttons_ = 0;  // motion with no button, or the X10 form of a release
  } else {
    buttons_ |= bit;
  }
  uint8_t shift = 0;
  if (code & 4) shift |= kShiftFlag;
  if (code & 8) shift |= kAltFlag;
  if (code & 16) shift |= kCtrlFlag;
  sink.Mouse(DecodedMouse{x - 1, y - 1, buttons_, shift});
}

}  // namespace terminal
