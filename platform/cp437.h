// Code page 437 and Unicode: the glyph every code stands for, the control codes 0..31 and 127
// included (as the PC's screen shows them).
#pragma once

#include <cstdint>

namespace pc {

extern const char32_t kCp437ToUnicode[256];
// The code page 437 code of a Unicode character, or -1 when it has none.
int UnicodeToCp437(char32_t c);

}  // namespace pc
