// veqapp's characters for the terminals of boards: with --charset cp437 (or where neither the
// locale nor the terminal says UTF-8) the screen is raw code page 437 bytes, no UTF-8 and no
// control byte among the glyphs; where the terminal answers that it reads UTF-8, UTF-8.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cp437.h"
#include "screen/screen_images.h"
#include "tests/hosts/terminal/pty_terminal.h"

namespace terminal_test {
namespace {

// What the program wrote, its escape sequences (CSI, OSC, DCS, two-byte ones) taken out.
std::string TextOf(const std::string& output) {
  std::string text;
  for (size_t i = 0; i < output.size(); ++i) {
    if (output[i] != '\x1b') {
      text += output[i];
      continue;
    }
    const char kind = i + 1 < output.size() ? output[i + 1] : 0;
    if (kind == '[') {
      i += 2;
      while (i < output.size() && !(output[i] >= 0x40 && output[i] <= 0x7E)) ++i;
    } else if (kind == ']' || kind == 'P') {
      const size_t end = output.find("\x1b\\", i);
      i = end == std::string::npos ? output.size() : end + 1;
    } else {
      ++i;
    }
  }
  return text;
}

struct Written {
  bool Utf8 = false;      // block or line glyphs as UTF-8
  bool Raw = false;       // code page 437 bytes of 176 and above (blocks, lines)
  bool Controls = false;  // a control byte among the glyphs (other than the bell)
};

Written WrittenOnTheTitlePage(const PtyOptions& options) {
  PtyTerminal t(VEQAPP_PATH, options);
  t.WaitFor([&] { return t.Output().find("Generator 1.21") != std::string::npos; }, 15000);
  t.WaitQuiet(1500);
  const std::string text = TextOf(t.Output());
  Written w;
  w.Utf8 = text.find("\xe2\x96") != std::string::npos || text.find("\xe2\x95") != std::string::npos;
  // Bytes that are no part of a UTF-8 character are raw code page 437.
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 ? 1 : 0;
    bool utf8 = more > 0 && i + static_cast<size_t>(more) < text.size();
    for (int k = 1; utf8 && k <= more; ++k)
      utf8 = (static_cast<unsigned char>(text[i + static_cast<size_t>(k)]) & 0xC0) == 0x80;
    if (utf8) {
      i += static_cast<size_t>(more);
      continue;
    }
    w.Raw = w.Raw || (c >= 0xB0 && c <= 0xDF);
    w.Controls = w.Controls || (c < 0x20 && c != '\a');
  }
  t.Signal(SIGTERM);
  t.WaitExit();
  return w;
}

PtyOptions WithLocale(const char* lang) {
  PtyOptions o;
  o.Environment = {{"LC_ALL", ""}, {"LC_CTYPE", ""}, {"LANG", lang}};
  return o;
}

TEST(Charset, TheOptionWritesRawCodePage437) {
  PtyOptions o = WithLocale("C.UTF-8");
  o.Args = {"--charset", "cp437"};
  const Written w = WrittenOnTheTitlePage(o);
  EXPECT_TRUE(w.Raw);
  EXPECT_FALSE(w.Utf8);
  EXPECT_FALSE(w.Controls);
}

TEST(Charset, AUtf8LocaleWritesUtf8) {
  const Written w = WrittenOnTheTitlePage(WithLocale("en_US.UTF-8"));
  EXPECT_TRUE(w.Utf8);
  EXPECT_FALSE(w.Raw);
  EXPECT_FALSE(w.Controls);
}

// Without a UTF-8 locale the terminal is asked; libvterm reads UTF-8 and says so.
TEST(Charset, ATerminalThatAnswersUtf8GetsUtf8) {
  const Written w = WrittenOnTheTitlePage(WithLocale("C"));
  EXPECT_TRUE(w.Utf8);
  EXPECT_FALSE(w.Raw);
}

// tmux answers the plain cursor-position report (and no DECXCPR): that is enough.
TEST(Charset, ATerminalThatAnswersOnlyThePlainCursorReportGetsUtf8) {
  PtyOptions o = WithLocale("C");
  o.AnswerQueries = false;
  o.Answers = {{"\x1b[6n", "\x1b[1;2R"}, kDeviceAttributes};
  const Written w = WrittenOnTheTitlePage(o);
  EXPECT_TRUE(w.Utf8);
  EXPECT_FALSE(w.Raw);
}

// Neither the locale nor the terminal (which answers nothing) says UTF-8: code page 437.
TEST(Charset, NoUtf8LocaleAndNoAnswerGivesCodePage437) {
  PtyOptions o = WithLocale("C");
  o.AnswerQueries = false;
  const Written w = WrittenOnTheTitlePage(o);
  EXPECT_TRUE(w.Raw);
  EXPECT_FALSE(w.Utf8);
  EXPECT_FALSE(w.Controls);
}

// The terminal says it reads UTF-8 only after the start stopped waiting for its answers, as over
// a slow link: from then on the screen is UTF-8, and the glyphs drawn before are drawn again.
TEST(Charset, AnAnswerThatComesLateStillGivesUtf8) {
  PtyOptions o = WithLocale("C");
  o.AnswerQueries = false;
  o.Answers = {{"\x1b[6n", "\x1b[1;2R"}, {"\x1b[c", "\x1b[?64;1;2;6;22c"}};
  o.AnswersDelayMs = 1000;
  PtyTerminal t(VEQAPP_PATH, o);
  auto title_shown = [&] {
    for (int row = 0; row < 25; ++row) {
      for (int column = 0; column < 80; ++column) {
        const uint8_t code = TitleScreen.Cells[(row * 80 + column) * 2];
        if (t.Cell(column, row).Glyph != pc::kCp437ToUnicode[code]) return false;
      }
    }
    return true;
  };
  EXPECT_TRUE(t.WaitFor(title_shown, 15000)) << t.Screen();
  t.Signal(SIGTERM);
  t.WaitExit();
}

// The option wins over a UTF-8 locale's silence and over the terminal.
TEST(Charset, TheOptionUtf8WinsOverTheLocale) {
  PtyOptions o = WithLocale("C");
  o.AnswerQueries = false;
  o.Args = {"--charset", "utf-8"};
  const Written w = WrittenOnTheTitlePage(o);
  EXPECT_TRUE(w.Utf8);
  EXPECT_FALSE(w.Raw);
}

// Every code has a byte a board's terminal shows as a glyph: none of them a control byte, and
// the codes from 32 on (but 127) as themselves.
TEST(Charset, EveryCodeHasAByteThatIsNoControl) {
  for (int code = 0; code < 256; ++code) {
    const uint8_t byte = pc::Cp437Byte(static_cast<uint8_t>(code));
    EXPECT_GE(byte, 0x20) << code;
    EXPECT_NE(byte, 0x7F) << code;
    if (code >= 0x20 && code != 0x7F) {
      EXPECT_EQ(byte, code);
    }
  }
}

}  // namespace
}  // namespace terminal_test
