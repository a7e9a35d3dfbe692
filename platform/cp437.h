// Code page 437 and Unicode: the glyph every code stands for, the control codes 0..31 and 127
// included (as the PC's screen shows them).
#pragma once

#include <cstdint>

namespace pc {

extern const char32_t kCp437ToUnicode[256];
// The code page 437 code of a Unicode character, or -1 when it has none.
int UnicodeToCp437(char32_t c);

// The byte a terminal of code page 437 (a board's) is sent for a glyph: the code itself, but for
// the codes below 32 and 127, which such a terminal takes as control bytes (BEL, BS, LF, CR,
// ESC, ...): those are sent as the nearest glyph that is no control byte.
uint8_t Cp437Byte(uint8_t code);

// The UTF-8 form of a code point (at most U+10FFFF): its bytes in out, and their number (1 to 4).
int EncodeUtf8(char32_t c, char out[4]);

// What a character typed or pasted as text reaches the program as. Printable ASCII comes as
// itself. Every other character, with a code page 437 code or without one, comes as 127: a code
// that every field refuses with its tone and that no reader takes for a key of its own. Its own
// code would not do: 128..133 read as the mouse, 160 as Alt+D, 199..211 as the editing keys,
// and the codes below 32 as control keys.
constexpr uint8_t kRefusedCharacter = 127;
uint8_t TypedCharacter(char32_t c);

}  // namespace pc
