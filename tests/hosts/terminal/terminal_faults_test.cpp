// What real terminals did to the program, each fed back as that terminal answers and behaves:
// the probe program runs in a pseudo-terminal, libvterm shows what the terminal would.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/hosts/terminal/probe_run.h"
#include "tests/hosts/terminal/pty_terminal.h"

namespace terminal_test {
namespace {

std::string PaletteQuery(int entry) {
  return "\x1b]4;" + std::to_string(entry) + ";?\x1b\\";
}

// Waits for the fade probe's fade out and in.
bool Faded(Probe& p) {
  return p.T().WaitFor([&] { return p.T().Screen().find("faded") != std::string::npos; }, 15000);
}

std::string Hex(uint32_t rgb) {
  char text[16];
  std::snprintf(text, sizeof text, "%02x/%02x/%02x", rgb >> 16, (rgb >> 8) & 255, rgb & 255);
  return text;
}

// The parameters of every SGR sequence (CSI ... m) in the output.
std::vector<int> Renditions(const std::string& out) {
  std::vector<int> all;
  for (size_t at = out.find("\x1b["); at != std::string::npos; at = out.find("\x1b[", at + 1)) {
    size_t end = at + 2;
    while (end < out.size() && ((out[end] >= '0' && out[end] <= '9') || out[end] == ';')) ++end;
    if (end == out.size() || out[end] != 'm') continue;
    for (size_t p = at + 2; p < end;) {
      size_t next = out.find(';', p);
      if (next == std::string::npos || next > end) next = end;
      all.push_back(std::atoi(out.substr(p, next - p).c_str()));
      p = next + 1;
    }
  }
  return all;
}

// rxvt-unicode's default palette, and its replies as it sends them: ended by ESC alone.
constexpr uint32_t kRxvtPalette[16] = {0x000000, 0xcd0000, 0x00cd00, 0xcdcd00, 0x0000cd, 0xcd00cd,
                                       0x00cdcd, 0xfaebd7, 0x404040, 0xff0000, 0x00ff00, 0xffff00,
                                       0x0000ff, 0xff00ff, 0x00ffff, 0xffffff};

TEST(TerminalFaults, RxvtUnicodeRepliesEndedByALoneEscGiveThePalette) {
  PtyOptions options;
  options.Term = "rxvt-unicode-256color";
  options.ColorTerm = "";
  options.AnswerQueries = false;
  for (int i = 0; i < 16; ++i) {
    char reply[64];
    uint32_t c = kRxvtPalette[i];
    std::snprintf(reply, sizeof reply, "\x1b]4;%d;rgb:%04x/%04x/%04x\x1b", i, (c >> 16) * 0x101,
                  ((c >> 8) & 255) * 0x101, (c & 255) * 0x101);
    options.Answers.push_back({PaletteQuery(i), reply});
  }
  options.Answers.push_back({"\x1b[c", "\x1b[?1;2c"});
  Probe p("fade", options);
  ASSERT_TRUE(Faded(p)) << p.T().Screen();
  const std::string& out = p.T().Output();
  EXPECT_STREQ(DepthOf(out.substr(out.find("\x1b[c"))), "palette");
  EXPECT_EQ(p.T().Cell(0, 14).Fg, 0xFFFFFFu) << "white exactly, not the nearest of 256";
  EXPECT_EQ(p.T().PaletteColour(4), 0x0000AAu);
  p.T().Send("q");
  EXPECT_EQ(p.T().WaitExit(), 0);
  // Each entry put back as rxvt-unicode gave it.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(p.T().PaletteColour(i), kRxvtPalette[i]) << i;
}

// st's default palette and cursor colour.
constexpr uint32_t kStPalette[16] = {0x000000, 0xcd0000, 0x00cd00, 0xcdcd00, 0x0000ee, 0xcd00cd,
                                     0x00cdcd, 0xe5e5e5, 0x7f7f7f, 0xff0000, 0x00ff00, 0xffff00,
                                     0x5c5cff, 0xff00ff, 0x00ffff, 0xffffff};

struct AnswersCase {
  const char* Name;
  const char* Term;
  const uint32_t* Palette;
  const char* Cursor;  // its answer to OSC 12 ; ?
  const char* End;     // how it ends its replies: ESC alone, or BEL
  const char* DeviceAttributes;
  bool PaletteReset;    // it carries out OSC 104
  const char* Colours;  // VEQAPP_COLOURS, or nullptr
};

class TerminalAnswers : public testing::TestWithParam<AnswersCase> {};

// rxvt-unicode and st answer the palette's and the cursor's colours, each in its own form, and
// ignore the cursor colour's reset (OSC 112); st ignores the palette's reset (OSC 104) too. The
// answers are used (exact colours through the palette), and everything is set back by value.
TEST_P(TerminalAnswers, ColoursAreReadAndSetBackByValue) {
  const AnswersCase& c = GetParam();
  PtyOptions options;
  options.Term = c.Term;
  options.ColorTerm = "";
  options.AnswerQueries = false;
  options.PaletteReset = c.PaletteReset;
  options.CursorColourReset = false;
  auto rgb = [](uint32_t colour) {
    char text[32];
    std::snprintf(text, sizeof text, "rgb:%04x/%04x/%04x", (colour >> 16) * 0x101,
                  ((colour >> 8) & 255) * 0x101, (colour & 255) * 0x101);
    return std::string(text);
  };
  for (int i = 0; i < 16; ++i)
    options.Answers.push_back(
        {PaletteQuery(i), "\x1b]4;" + std::to_string(i) + ";" + rgb(c.Palette[i]) + c.End});
  options.Answers.push_back({"\x1b]12;?\x1b\\", std::string("\x1b]12;") + c.Cursor + c.End});
  options.Answers.push_back({"\x1b[c", c.DeviceAttributes});
  if (c.Colours) options.Environment = {{"VEQAPP_COLOURS", c.Colours}};
  Probe p("fade", options);
  ASSERT_TRUE(Faded(p)) << p.T().Screen();
  const std::string& out = p.T().Output();
  EXPECT_STREQ(DepthOf(out.substr(out.find("\x1b[c"))), "palette");
  EXPECT_EQ(p.T().Cell(0, 14).Fg, 0xFFFFFFu) << "white exactly, not the nearest of 256";
  EXPECT_EQ(p.T().PaletteColour(4), 0x0000AAu);
  ASSERT_TRUE(p.T().WaitFor(
      [&] { return p.T().CursorColour().starts_with("rgb:") && p.T().CursorColour() != c.Cursor; },
      5000))
      << "the cursor in its cell's colour: " << p.T().CursorColour();
  p.T().Send("q");
  EXPECT_EQ(p.T().WaitExit(), 0);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(p.T().PaletteColour(i), c.Palette[i]) << i;
  EXPECT_EQ(p.T().CursorColour(), c.Cursor);
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, TerminalAnswers,
    testing::Values(AnswersCase{"rxvt_unicode", "rxvt-unicode-256color", kRxvtPalette,
                                "rgb:fafa/ebeb/d7d7", "\x1b", "\x1b[?1;2c", true, nullptr},
                    AnswersCase{"st", "st-256color", kStPalette, "rgb:cccc/cccc/cccc", "\x07",
                                "\x1b[?6c", false, nullptr},
                    AnswersCase{"st_palette_chosen", "st-256color", kStPalette,
                                "rgb:cccc/cccc/cccc", "\x07", "\x1b[?6c", false, "palette"}),
    [](const testing::TestParamInfo<AnswersCase>& info) { return std::string(info.param.Name); });

// rxvt-unicode reports motion with the button pressed last, also after its release: after one
// click, moving onto QUiT or over a position button is only a move.
TEST(TerminalFaults, RxvtUnicodeMotionAfterAClickIsNoPress) {
  PtyOptions options;
  options.Term = "rxvt-unicode-256color";
  options.ColorTerm = "";
  PtyTerminal app(VEQAPP_PATH, options);
  ASSERT_TRUE(app.WaitFor(
      [&] { return app.Screen().find("1\u00b79\u00b79\u00b74") != std::string::npos; }, 20000));
  app.WaitQuiet(300);
  app.Send(" ");
  ASSERT_TRUE(app.WaitForText("Apply", 37, 13, 15000)) << app.Screen();
  app.WaitQuiet(500);
  // The main menu's bar over row 13, 14 or 15 (12 to 14 from 0); row 16 is the plain panel.
  auto bar_on = [&](int row) { return app.Cell(27, row).Bg != app.Cell(27, 15).Bg; };
  app.Send("\x1b[<0;6;6M\x1b[<0;6;6m");  // a click off the items
  app.WaitQuiet(300);
  app.Send("\x1b[<32;40;15M");  // onto QUiT, "button 1" as rxvt-unicode says
  ASSERT_TRUE(app.WaitFor([&] { return bar_on(14); }, 5000)) << app.Screen();
  app.WaitQuiet(500);
  ASSERT_FALSE(app.Exited()) << "QUiT was only pointed at";
  app.Send("\x1b[<32;40;14M");  // onto Apply, then Enter
  ASSERT_TRUE(app.WaitFor([&] { return bar_on(13); }, 5000)) << app.Screen();
  app.WaitQuiet(300);
  app.Send("\r");
  ASSERT_TRUE(app.WaitForText("ANSi Artist", 12, 1, 15000)) << app.Screen();
  app.WaitQuiet(500);
  // Coder's label (row 8, columns 16-20) yellow once selected, as VGA Artist's is not.
  app.Send("\x1b[<32;17;8M");
  ASSERT_TRUE(app.WaitFor([&] { return app.Cell(16, 7).Fg != app.Cell(16, 4).Fg; }, 5000))
      << app.Screen();
  app.WaitQuiet(800);
  EXPECT_NE(app.RowText(1).find("ANSi Artist"), std::string::npos)
      << "still the position menu, no form\n"
      << app.Screen();
}

// mlterm ignores the palette's reset (OSC 104): the entries read at the start are set back.
TEST(TerminalFaults, MltermGetsItsPaletteBackEntryByEntry) {
  PtyOptions options;
  options.Term = "xterm-256color";
  options.ColorTerm = "";
  options.PaletteQueries = true;
  options.PaletteReset = false;
  Probe p("fade", options);
  uint32_t initial[16];
  for (int i = 0; i < 16; ++i) initial[i] = p.T().PaletteColour(i);
  ASSERT_TRUE(Faded(p)) << p.T().Screen();
  ASSERT_NE(p.T().PaletteColour(7), initial[7]) << "the VGA's grey is set";
  p.T().Send("q");
  EXPECT_EQ(p.T().WaitExit(), 0);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(p.T().PaletteColour(i), initial[i]) << i;
}

// xterm draws its cursor in a colour of its own, black by default, which does not show on the
// blue fields: the cursor takes its cell's foreground colour, as on the PC, and xterm's own
// comes back at the end.
TEST(TerminalFaults, XtermCursorTakesItsCellsColourAndGetsItsOwnBack) {
  Probe p("screen");
  ASSERT_TRUE(p.WaitForLines(2001));
  // The cursor stands at column 11, row 6: its cell's foreground as the probe saw it.
  std::string cell = p.Lines()[5 * 80 + 10];
  unsigned glyph = 0, fg = 0;
  ASSERT_EQ(std::sscanf(cell.c_str(), "%u %x", &glyph, &fg), 2) << cell;
  EXPECT_TRUE(p.T().WaitFor([&] { return p.T().CursorColour() == "rgb:" + Hex(fg); }, 5000))
      << p.T().CursorColour();
  p.T().Send("q");
  EXPECT_EQ(p.T().WaitExit(), 0);
  EXPECT_EQ(p.T().CursorColour(), "") << "OSC 112: the terminal's own cursor colour";
}

struct MetaCase {
  const char* Name;
  const char* MetaSendsEscape;  // xterm's answer for mode 1036
  bool SwitchedOn;              // the program switches it on (and off at the end)
  std::string Typed;            // Alt+D as the terminal then sends it
};

class XtermMeta : public testing::TestWithParam<MetaCase> {};

// xterm sends Alt+D as "\u00e4" (the eighth bit: eightBitInput) unless metaSendsEscape is set:
// it is switched on where it is off, and put back at the end; where it cannot be set, the 8-bit
// form is read as Alt.
TEST_P(XtermMeta, AltDReachesTheProgram) {
  const MetaCase& c = GetParam();
  PtyOptions options;
  options.Term = "xterm";
  options.AnswerQueries = false;
  options.Answers = {
      {"\x1b[?1036$p", c.MetaSendsEscape}, {"\x1b[?1034$p", "\x1b[?1034;1$y"}, kDeviceAttributes};
  Probe p("keys", options);
  ASSERT_TRUE(p.T().WaitForText("ready", 0, 0)) << p.T().Screen();
  const std::string& out = p.T().Output();
  EXPECT_EQ(out.find("\x1b[?1036h") != std::string::npos, c.SwitchedOn);
  p.T().Send(c.Typed);
  ASSERT_TRUE(p.WaitForLines(1));
  EXPECT_EQ(p.Lines()[0], "0 32") << "Alt+D";
  p.T().Signal(SIGTERM);
  EXPECT_EQ(p.T().WaitExit(), 128 + SIGTERM);
  const std::string& all = p.T().Output();
  if (c.SwitchedOn) {
    EXPECT_GT(all.rfind("\x1b[?1036l"), all.rfind("\x1b[?1036h"));
  } else {
    EXPECT_EQ(all.find("\x1b[?1036l"), std::string::npos) << "left as it was";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, XtermMeta,
    testing::Values(MetaCase{"reset_switched_on", "\x1b[?1036;2$y", true,
                             "\x1b"
                             "d"},
                    MetaCase{"already_set", "\x1b[?1036;1$y", false,
                             "\x1b"
                             "d"},
                    MetaCase{"cannot_be_set", "\x1b[?1036;0$y", false, "\xc3\xa4"}),
    [](const testing::TestParamInfo<MetaCase>& info) { return std::string(info.param.Name); });

struct OutsideCase {
  const char* Name;
  const char* Answer;  // the terminal outside screen's answer for mode 1036, or nullptr
  int AnswerAfterMs;   // ... this long after the question, as over a slow link
  bool SwitchedOn;
  std::string Typed;  // Alt+D as that terminal then sends it
  const char* Line;   // what the program reads
};

class XtermOutsideScreen : public testing::TestWithParam<OutsideCase> {};

// Inside GNU screen in xterm, xterm's metaSendsEscape is asked and switched through screen's
// device control string, which screen passes to xterm as it is: Alt+D reaches the program, and
// the mode is put back at the end. Where nothing outside answers, nothing is switched and the
// eighth bit stays an accented letter, refused as one (127).
TEST_P(XtermOutsideScreen, AltDReachesTheProgram) {
  const OutsideCase& c = GetParam();
  PtyOptions options;
  options.Term = "screen";
  options.ColorTerm = "";
  options.AnswerQueries = false;
  options.AnswersDelayMs = c.AnswerAfterMs;
  options.Environment = {{"STY", "1234.pts-0.host"}};
  options.Answers = {{"\x1b[>c", "\x1b[>83;40800;0c"}, {"\x1b[c", "\x1b[?1;2c"}};
  if (c.Answer) options.Answers.push_back({"\x1bP\x1b[?1036$p\x1b\\", c.Answer});
  Probe p("keys", options);
  ASSERT_TRUE(p.T().WaitForText("ready", 0, 0)) << p.T().Screen();
  const std::string on = "\x1bP\x1b[?1036h\x1b\\", off = "\x1bP\x1b[?1036l\x1b\\";
  EXPECT_EQ(p.T().WaitFor([&] { return p.T().Output().find(on) != std::string::npos; }, 2000),
            c.SwitchedOn);
  p.T().Send(c.Typed);
  ASSERT_TRUE(p.WaitForLines(1));
  EXPECT_EQ(p.Lines()[0], c.Line);
  p.T().Signal(SIGTERM);
  EXPECT_EQ(p.T().WaitExit(), 128 + SIGTERM);
  const std::string& all = p.T().Output();
  std::string to_screen = all;  // what is not passed on
  for (const std::string& passed : {on, off})
    for (size_t at; (at = to_screen.find(passed)) != std::string::npos;)
      to_screen.erase(at, passed.size());
  EXPECT_EQ(to_screen.find("\x1b[?1036h"), std::string::npos) << "nothing of it to screen itself";
  if (c.SwitchedOn) {
    EXPECT_NE(all.rfind(off), std::string::npos);
    EXPECT_GT(all.rfind(off), all.rfind(on));
  } else {
    EXPECT_EQ(all.find(off), std::string::npos) << "left as it was";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Outside, XtermOutsideScreen,
    testing::Values(OutsideCase{"reset_switched_on", "\x1b[?1036;2$y", 0, true,
                                "\x1b"
                                "d",
                                "0 32"},
                    OutsideCase{"answered_late", "\x1b[?1036;2$y", 600, true,
                                "\x1b"
                                "d",
                                "0 32"},
                    OutsideCase{"already_set", "\x1b[?1036;1$y", 0, false,
                                "\x1b"
                                "d",
                                "0 32"},
                    OutsideCase{"nothing_outside", nullptr, 0, false, "\xc3\xa4", "127"}),
    [](const testing::TestParamInfo<OutsideCase>& info) { return std::string(info.param.Name); });

struct ScreenCase {
  const char* Name;
  const char* SecondaryAttributes;  // the answer to CSI > c, or nullptr
  const char* Sty;                  // STY, or nullptr
  bool Mouse;                       // mouse reporting switched on
};

class GnuScreen : public testing::TestWithParam<ScreenCase> {};

// GNU screen holds a lone Esc back while mouse reporting (1000, 1002, 1003) is on and gives it
// with the next key, as Alt with it: inside screen the mouse is not used, and Esc is Esc.
TEST_P(GnuScreen, LeavesTheMouseOffSoThatALoneEscArrives) {
  const ScreenCase& c = GetParam();
  PtyOptions options;
  options.Term = "screen";
  options.ColorTerm = "";
  options.AnswerQueries = false;
  options.Answers = {{"\x1b[c", "\x1b[?1;2c"}};
  if (c.SecondaryAttributes) options.Answers.push_back({"\x1b[>c", c.SecondaryAttributes});
  if (c.Sty) options.Environment = {{"STY", c.Sty}};
  Probe p("keys", options);
  ASSERT_TRUE(p.T().WaitForText("ready", 0, 0)) << p.T().Screen();
  const std::string& out = p.T().Output();
  EXPECT_EQ(out.find("\x1b[?1000h") != std::string::npos, c.Mouse);
  EXPECT_EQ(out.find("\x1b[?1003h") != std::string::npos, c.Mouse);
  p.T().Send("\x1b");
  ASSERT_TRUE(p.WaitForLines(1)) << "Esc alone";
  p.T().Send("a");
  ASSERT_TRUE(p.WaitForLines(2));
  EXPECT_EQ(p.Lines(), (std::vector<std::string>{"27", "97"}));
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, GnuScreen,
    testing::Values(ScreenCase{"by_its_attributes", "\x1b[>83;40800;0c", nullptr, false},
                    ScreenCase{"by_sty", nullptr, "1234.pts-0.host", false},
                    // tmux started inside screen keeps STY, but says it is tmux.
                    ScreenCase{"tmux_inside_screen", "\x1b[>84;0;0c", "1234.pts-0.host", true},
                    ScreenCase{"not_screen", nullptr, nullptr, true}),
    [](const testing::TestParamInfo<ScreenCase>& info) { return std::string(info.param.Name); });

// The Linux console (TERM=linux) answers no queries, but has a palette of its own: ESC ] P n
// rrggbb sets entry n, ESC ] R resets them. Bold (not 90..97) brightens the foreground there.
TEST(TerminalFaults, LinuxConsoleFadesThroughItsOwnPaletteAndGetsItBack) {
  PtyOptions options;
  options.Term = "linux";
  options.ColorTerm = "";
  options.AnswerQueries = false;
  options.LinuxConsole = true;
  Probe p("fade", options);
  uint32_t initial[16];
  for (int i = 0; i < 16; ++i) initial[i] = p.T().PaletteColour(i);
  std::vector<uint32_t> seen;
  bool done = p.T().WaitFor(
      [&] {
        ShownCell cell = p.T().Cell(0, 14);  // row 15: white letters
        if (cell.Glyph == U'C' && (seen.empty() || seen.back() != cell.Fg)) seen.push_back(cell.Fg);
        return p.T().Screen().find("faded") != std::string::npos;
      },
      15000);
  ASSERT_TRUE(done) << p.T().Screen();
  EXPECT_GE(seen.size(), 20u) << "the fade's levels, through the palette";
  EXPECT_EQ(p.T().Cell(0, 14).Fg, 0xFFFFFFu);
  EXPECT_EQ(p.T().PaletteColour(4), 0x0000AAu) << "the DAC's blue in the console's blue";
  const std::string& out = p.T().Output();
  for (const char* foreign :
       {"\x1b]4;", "\x1b]104", "\x1b]12;", "8;2;", "8;5;", "\x1b[?1049h\x1b[22"})
    EXPECT_EQ(out.find(foreign), std::string::npos) << "nothing the console would print";
  std::vector<int> renditions = Renditions(out);
  EXPECT_NE(std::find(renditions.begin(), renditions.end(), 1), renditions.end()) << "bold";
  for (int n : renditions) EXPECT_FALSE(n >= 90 && n <= 97) << n << ": a bold that would stay";
  p.T().Send("q");
  EXPECT_EQ(p.T().WaitExit(), 0);
  EXPECT_NE(out.rfind("\x1b]R"), std::string::npos);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(p.T().PaletteColour(i), initial[i]) << i;
}

struct ChoiceCase {
  const char* Name;
  const char* Colours;  // VEQAPP_COLOURS
  bool PaletteAnswered;
  const char* Depth;
};

class ColourChoice : public testing::TestWithParam<ChoiceCase> {};

// The mode asked for wins over what the terminal answers (a 24-bit terminal whose palette can
// be read, or one that says nothing at all).
TEST_P(ColourChoice, TheModeAskedForIsUsed) {
  const ChoiceCase& c = GetParam();
  PtyOptions options;
  options.Term = "xterm-256color";
  options.ColorTerm = "truecolor";
  options.AnswerQueries = false;
  options.PaletteQueries = c.PaletteAnswered;
  options.Answers = {kDeviceAttributes};
  options.Environment = {{"VEQAPP_COLOURS", c.Colours}};
  Probe p("fade", options);
  ASSERT_TRUE(Faded(p)) << p.T().Screen();
  const std::string& out = p.T().Output();
  EXPECT_STREQ(DepthOf(out.substr(out.find("\x1b[c"))), c.Depth);
  p.T().Send("q");
  EXPECT_EQ(p.T().WaitExit(), 0);
  const bool palette = std::string(c.Depth) == "palette";
  EXPECT_EQ(PalettePutBack(p.T().Output()), palette);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ColourChoice,
    testing::Values(ChoiceCase{"indexed256", "256", true, "256"},
                    ChoiceCase{"sixteen", "16", true, "16"},
                    ChoiceCase{"direct", "direct", true, "24-bit"},
                    ChoiceCase{"palette_unanswered", "palette", false, "palette"}),
    [](const testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.Name); });

TEST(TerminalFaults, AColourModeThatIsNoneOfThemIsAUsageError) {
  PtyOptions options;
  options.Environment = {{"VEQAPP_COLOURS", "truecolor"}};
  Probe p("idle", options);
  EXPECT_EQ(p.T().WaitExit(), 2);
  EXPECT_NE(p.T().Output().find("VEQAPP_COLOURS 'truecolor'"), std::string::npos) << p.T().Output();
  EXPECT_EQ(p.T().Output().find('\x1b'), std::string::npos) << "the terminal left alone";
}

}  // namespace
}  // namespace terminal_test
