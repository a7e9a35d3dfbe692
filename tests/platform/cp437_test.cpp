// Code page 437 and its UTF-8: the one encoder every host writes text with.
#include <gtest/gtest.h>

#include <string>

#include "platform/cp437.h"

namespace {

std::string Utf8(char32_t c) {
  char bytes[4] = {};
  return std::string(bytes, static_cast<size_t>(pc::EncodeUtf8(c, bytes)));
}

TEST(Utf8Test, EachLengthAtItsBounds) {
  struct Case {
    char32_t Code;
    const char* Bytes;
  };
  const Case cases[] = {
      {U'\0', "\0"},  // the one byte a C string cannot show: checked by length below
      {U'A', "A"},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0x263A, "\xE2\x98\xBA"},  // the smiling face, code page 437's 01h
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const Case& c : cases) {
    const std::string want = c.Code == 0 ? std::string(1, '\0') : std::string(c.Bytes);
    EXPECT_EQ(Utf8(c.Code), want) << "U+" << std::hex << static_cast<uint32_t>(c.Code);
  }
}

TEST(Utf8Test, EveryCodePage437GlyphDecodesToItself) {
  for (int code = 0; code < 256; ++code) {
    const char32_t u = pc::kCp437ToUnicode[code];
    const std::string bytes = Utf8(u);
    // Decoded again by hand: the lead byte's length and the code point it carries.
    char32_t back = 0;
    const auto lead = static_cast<unsigned char>(bytes[0]);
    if (bytes.size() == 1) {
      back = lead;
    } else {
      back = lead & (0x3F >> (bytes.size() - 1));
      for (size_t i = 1; i < bytes.size(); ++i)
        back = (back << 6) | (static_cast<unsigned char>(bytes[i]) & 0x3F);
    }
    EXPECT_EQ(back, u) << "code " << code;
  }
}

}  // namespace
