// Terminal input decoded into what a PC keyboard and mouse give: keys as (character, scan code)
// pairs, the pointer as a cell with its buttons, and the terminal's replies to our queries.
//
// The decoder knows the sequences of xterm, VTE, rxvt and the Linux console (and the kitty
// form of modified keys). A lone Esc is told from the start of a sequence by a time-out. Text
// arrives as UTF-8: printable ASCII is typed as itself, every other character as the one
// character that the fields refuse (pc::TypedCharacter). Bracketed paste is typed key by key. An
// unknown or broken sequence is dropped whole: none of its bytes come out as typed characters.
// A paste whose end marker does not come ends at the first escape sequence other than that
// marker (a key, a mouse report: nothing a terminal sends inside a paste), or after a pause.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/keyboard.h"
#include "platform/pc_keys.h"

namespace terminal {

// How long a lone Esc (or the start of a sequence) waits for the rest.
constexpr uint64_t kEscapeTimeoutMicros = 100000;
// A bracketed paste with no input for this long is over even without its end marker.
constexpr uint64_t kPasteTimeoutMicros = 1000000;

// BIOS shift flags (0040:0017): a terminal does not tell the Shift keys apart, so Shift is the
// left one.
constexpr uint8_t kShiftFlag = pc::kLeftShiftFlag, kCtrlFlag = pc::kCtrlFlag,
                  kAltFlag = pc::kAltFlag;

struct DecodedKey {
  uint8_t Character;
  uint8_t ScanCode;
  uint8_t Shift;  // shift flags the key was typed with
};

struct DecodedMouse {
  int Column, Row;  // terminal cell, from 0
  uint8_t Buttons;  // pc::kLeftButton | kRightButton | kMiddleButton held after this report
  uint8_t Shift;
};

enum class ReplyKind : uint8_t {
  DeviceAttributes,  // primary device attributes (the answer every terminal gives)
  // Secondary device attributes: Value the terminal's kind (41 xterm, 83 GNU screen, 84 tmux,
  // 85 rxvt-unicode, ...), Mode its version.
  SecondaryAttributes,
  ModeReport,      // DECRPM: Mode, Value (0 unknown, 1 set, 2 reset, 3/4 permanent)
  CursorStyle,     // DECRQSS for DECSCUSR: Value is the style, -1 when refused
  Rendition,       // DECRQSS for SGR: Text is the reported rendition ("0;38:2::1:2:3")
  Capability,      // XTGETTCAP: Value 1 known, 0 not; Text the hex name[=hex value] pairs
  Colour,          // OSC 4: Text is what follows "4;" ("1;rgb:aaaa/0000/0000")
  CursorColour,    // OSC 12: Text is what follows "12;" ("rgb:ffff/ffff/ffff")
  CursorPosition,  // CPR (CSI row ; column R), when one is expected: Mode the row, Value the column
};

struct DecodedReply {
  ReplyKind Kind;
  int Mode;
  int Value;
  // The reply's text, for the kinds that carry one (valid during the call only).
  const uint8_t* Text = nullptr;
  int Length = 0;
};

class InputSink {
 public:
  virtual void Key(const DecodedKey& key) = 0;
  virtual void Mouse(const DecodedMouse& mouse) = 0;
  virtual void Reply(const DecodedReply& reply) = 0;

 protected:
  ~InputSink() = default;
};

class KeyDecoder {
 public:
  // Decodes bytes that arrived at this time. A sequence may be split over several calls.
  void Feed(const uint8_t* bytes, size_t count, uint64_t now_micros, InputSink& sink);
  // When the bytes held back must be settled (a lone Esc typed, or a broken sequence
  // dropped); 0 when nothing is held back.
  uint64_t Deadline() const;
  // Settles what is held back once its deadline has passed.
  void Expire(uint64_t now_micros, InputSink& sink);
  bool InPaste() const { return paste_; }
  // Counts the pastes begun: tells the keys of one paste from those of the next.
  uint32_t PasteNumber() const { return paste_number_; }
  // Forgets everything held back and the button state (after the terminal was lost a while).
  void Reset();
  // Alt arrives as the character's eighth bit (xterm's eightBitInput where metaSendsEscape
  // cannot be set): U+0080..U+00FF are Alt with the character of their low seven bits.
  void SetEightBitMeta(bool on) { eight_bit_meta_ = on; }
  // The cursor's position was asked for (CSI 6n): the next CSI row ; column R is its answer, not
  // the key it also is (xterm's Shift+F3 is CSI 1 ; 2 R), until the device attributes' answer,
  // which terminals give after it, says that none is coming.
  void ExpectCursorReport() { cursor_report_expected_ = true; }

 private:
  enum class State : uint8_t {
    Ground,
    Escape,         // ESC
    EscapeEscape,   // ESC ESC: Alt+Esc, or Alt with a sequence
    Csi,            // ESC [
    LinuxFunction,  // ESC [ [
    X10Mouse,       // ESC [ M and three bytes
    Ss3,            // ESC O
    String,         // ESC P, ESC ], ESC _, ESC ^, ESC X up to ST (or BEL)
    StringEscape,   // ESC inside a string
    Discard,        // an overlong sequence, dropped up to its final byte
    Utf8,
  };

  // One byte, by the state it finds: each state's own function.
  void Byte(uint8_t b, InputSink& sink);
  void Ground(uint8_t b, InputSink& sink);
  void Utf8Byte(uint8_t b, InputSink& sink);
  void EscapeByte(uint8_t b, InputSink& sink);
  void EscapeEscapeByte(uint8_t b, InputSink& sink);
  void SequenceByte(uint8_t b, InputSink& sink);  // Csi, Ss3 and Discard
  void LinuxFunctionByte(uint8_t b, InputSink& sink);
  void X10MouseByte(uint8_t b, InputSink& sink);
  void StringByte(uint8_t b, InputSink& sink);
  void StringEscapeByte(uint8_t b, InputSink& sink);
  void StartEscape(InputSink& sink);
  void EndSequence();
  void FinishCsi(uint8_t final_byte, InputSink& sink);
  // A CSI sequence's parameters, as parsed.
  struct CsiParams {
    int Values[8];
    int Count;
    int Get(int i, int fallback) const {
      return i < Count && Values[i] >= 0 ? Values[i] : fallback;
    }
  };
  // A CSI sequence with a private marker: a mouse report or a reply; false for any other.
  bool FinishMarkedCsi(char marker, uint8_t final_byte, uint8_t intermediate, const CsiParams& p,
                       InputSink& sink);
  // A CSI sequence that is a key, with xterm's modifiers.
  void FinishCsiKey(uint8_t final_byte, const CsiParams& p, int mods, InputSink& sink);
  void FinishSs3(uint8_t final_byte, InputSink& sink);
  void FinishString(InputSink& sink);
  void FinishX10Mouse(uint8_t, InputSink& sink);
  void FinishAltKey(uint8_t b, InputSink& sink);
  void FinishLinuxFunction(uint8_t b, InputSink& sink);
  // Decodes a finished escape sequence; one that is a key or a mouse report ends an open paste.
  void Finish(void (KeyDecoder::*decode)(uint8_t, InputSink&), uint8_t final_byte, InputSink& sink);
  void Emit(uint8_t character, uint8_t scan, uint8_t shift, InputSink& sink);
  // The key's pair in that form, when the PC gives one.
  void Emit(pc::Key key, pc::KeyForm form, uint8_t shift, InputSink& sink);
  void EmitText(char32_t c, InputSink& sink);
  void EmitMouse(int code, int x, int y, bool release, InputSink& sink);
  void AltKey(char c, InputSink& sink);
  // A key given by its character code and xterm modifiers (kitty, modifyOtherKeys).
  void CodedKey(int code, int mods, InputSink& sink);
  // Parameters of the collected CSI / SS3 bytes.
  int ParseParams(int* params, int max, char* marker) const;

  static constexpr int kMaxSequence = 64;
  static constexpr int kMaxString = 128;

  State state_ = State::Ground;
  bool alt_ = false;       // ESC ESC [ ...: the sequence's key with Alt
  bool paste_ = false;     // inside a bracketed paste
  bool paste_cr_ = false;  // the last pasted byte was CR (CR LF is one Enter)
  bool eight_bit_meta_ = false;
  bool cursor_report_expected_ = false;
  uint32_t paste_number_ = 0;
  uint32_t emitted_ = 0;  // keys and mouse reports given so far
  uint8_t buttons_ = 0;
  uint8_t seq_[kMaxSequence] = {};
  int len_ = 0;
  uint8_t string_kind_ = 0;  // 'P', ']', '_', '^', 'X'
  uint8_t str_[kMaxString] = {};
  int str_len_ = 0;
  bool str_overflow_ = false;
  char32_t utf8_ = 0;
  int utf8_left_ = 0;
  char32_t utf8_min_ = 0;
  uint64_t last_byte_micros_ = 0;
};

}  // namespace terminal
