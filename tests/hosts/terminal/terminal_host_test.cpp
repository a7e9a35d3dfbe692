// The terminal host end to end: the probe program runs in a pseudo-terminal, libvterm shows what
// a terminal would, and the probe reports what the virtual PC saw.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/hosts/terminal/probe_run.h"
#include "tests/hosts/terminal/pty_terminal.h"

namespace terminal_test {
namespace {

struct KeyCase {
  std::string Bytes;
  std::vector<std::string> Read;  // what ReadKey gives, one entry per key
};

TEST(TerminalHost, KeySequencesReachTheProgramAsPcKeys) {
  const KeyCase cases[] = {
      {"a", {"97"}},
      {"\r", {"13"}},
      {"\x7f", {"8"}},
      {"\x08", {"8"}},
      {"\t", {"9"}},
      {"\x1b[Z", {"0 15"}},
      {"\x03\x1a\x1c", {"3", "26", "28"}},  // raw mode: no signals from these
      {"\x1b[A\x1bOB\x1b[D\x1b[C", {"0 72", "0 80", "0 75", "0 77"}},
      {"\x1b[H\x1b[4~\x1b[5~\x1b[6~\x1b[2~\x1b[3~",
       {"0 71", "0 79", "0 73", "0 81", "0 82", "0 83"}},
      {"\x1b[1;5D\x1b[1;5C\x1b[1;5H\x1b[1;5F\x1b[5;5~\x1b[6;5~",
       {"0 115", "0 116", "0 119", "0 117", "0 132", "0 118"}},
      {"\x1bOP\x1b[[E\x1b[21~\x1b[24~", {"0 59", "0 63", "0 68", "0 134"}},
      {"\x1b[1;2P\x1b[1;5Q\x1b[1;3R", {"0 84", "0 95", "0 106"}},
      {"\x1b"
       "d\x1b"
       "1\x1b-\x1b=",
       {"0 32", "0 120", "0 130", "0 131"}},
      {"\xc3\xa9\xe2\x96\x93", {"127", "127"}},  // text outside ASCII: refused
      {"\x1b[200~ok\r\n\x1b[201~", {"111", "107", "13"}},
      // A paste whose end never comes ends at the key after it: Down acts, Ctrl-Z is typed.
      {"\x1b[200~a\x1b[B\x1a", {"97", "0 80", "26"}},
      {"\x1b[99~\x1b[?5;5Q\x1b]0;t\x07", {}},  // unknown: nothing at all
  };
  Probe p("keys");
  ASSERT_TRUE(p.T().WaitForText("ready", 0, 0)) << p.T().Screen();
  std::vector<std::string> expected;
  for (const KeyCase& c : cases) {
    p.T().Send(c.Bytes);
    p.T().Pump(20);
    expected.insert(expected.end(), c.Read.begin(), c.Read.end());
  }
  // A lone Esc: told from a sequence by the pause after it.
  p.T().Send("\x1b");
  p.T().Pump(150);
  expected.push_back("27");
  p.T().Send("z");
  expected.push_back("122");
  ASSERT_TRUE(p.WaitForLines(expected.size()));
  p.T().Pump(100);
  EXPECT_EQ(p.Lines(), expected);
}

// While the program does not read, typed keys fill the PC's 15-key buffer and the rest are
// dropped with the bell; a paste far longer than that arrives whole, in order, also when a key
// typed after it follows at once.
TEST(TerminalHost, TypedKeysHaveThePcsBoundAndPastesArriveWhole) {
  Probe p("batches");
  ASSERT_TRUE(p.T().WaitForText("ready", 0, 0)) << p.T().Screen();
  std::string typed;
  for (int i = 0; i < 40; ++i) typed.push_back(static_cast<char>('a' + i % 26));
  const int bells = p.T().Bells();
  p.T().Send(typed);
  ASSERT_TRUE(p.WaitForLines(1)) << p.T().Screen();
  EXPECT_EQ(p.Lines()[0], typed.substr(0, 15)) << "the first 15 keys, the rest dropped";
  EXPECT_GT(p.T().Bells(), bells) << "the PC's beep for the dropped keys";

  std::string pasted;
  for (int i = 0; i < 20000; ++i) pasted.push_back(static_cast<char>('A' + i % 26));
  p.T().Send("\x1b[200~" + pasted + "\x1b[201~z");
  ASSERT_TRUE(p.WaitForLines(2, 15000)) << p.T().Screen();
  EXPECT_EQ(p.Lines()[1].size(), pasted.size() + 1);
  EXPECT_TRUE(p.Lines()[1] == pasted + "z") << "the paste whole and in order, then the typed z";
}

// Ctrl-C twice in a row within a second ends the program as SIGINT does; the first reaches it as
// the PC's Ctrl-C, the second never does.
TEST(TerminalHost, CtrlCTwiceEndsTheProgramAndOnlyTheFirstReachesIt) {
  Probe p("keys");
  ASSERT_TRUE(p.T().WaitForText("ready", 0, 0)) << p.T().Screen();
  p.T().Send("\x03");
  ASSERT_TRUE(p.WaitForLines(1)) << p.T().Screen();
  p.T().Send("\x03");
  EXPECT_EQ(p.T().WaitExit(), 128 + SIGINT);
  EXPECT_EQ(p.Lines(), std::vector<std::string>{"3"});
}

// Ctrl-C with another key between, or with more than a second between, is the PC's key each time.
TEST(TerminalHost, CtrlCNotTwiceInARowWithinASecondIsTheProgramsKey) {
  Probe p("keys");
  ASSERT_TRUE(p.T().WaitForText("ready", 0, 0)) << p.T().Screen();
  p.T().Send("\x03x\x03");
  ASSERT_TRUE(p.WaitForLines(3)) << p.T().Screen();
  p.T().Pump(1100);
  p.T().Send("\x03");
  ASSERT_TRUE(p.WaitForLines(4)) << p.T().Screen();
  p.T().Pump(100);
  EXPECT_FALSE(p.T().Exited());
  EXPECT_EQ(p.Lines(), (std::vector<std::string>{"3", "120", "3", "3"}));
}

TEST(TerminalHost, ScreenShowsTextMemoryThroughTheDac) {
  Probe p("screen");
  ASSERT_TRUE(p.WaitForLines(2001));
  // What text memory and the DAC hold, cell by cell, as the probe saw them.
  std::vector<std::string> cells = p.Lines();
  auto matches = [&] {
    for (int i = 0; i < 2000; ++i) {
      std::istringstream in(cells[i]);
      unsigned glyph, fg, bg;
      int blink;
      in >> glyph >> std::hex >> fg >> bg >> std::dec >> blink;
      ShownCell c = p.T().Cell(i % 80, i / 80);
      bool blank = glyph == 0x20 || glyph == 0xA0;
      if (c.Glyph != glyph && !(blank && c.Glyph == U' ')) return false;
      if (c.Bg != bg) return false;
      if (!blank && (c.Fg != fg || c.Blink != (blink != 0))) return false;
    }
    return true;
  };
  ASSERT_TRUE(p.T().WaitFor(matches, 5000)) << p.T().Screen();
  // Attribute colour 1 comes through DAC entry 1, which the probe changed to (10, 40, 20).
  EXPECT_EQ(p.T().Cell(7, 0).Fg, (10u * 255 / 63) << 16 | (40u * 255 / 63) << 8 | 20u * 255 / 63);
  // The cursor: an underline at column 11, row 6 (the BIOS counts from 0).
  EXPECT_TRUE(p.T().CursorVisible());
  EXPECT_EQ(p.T().CursorShape(), VTERM_PROP_CURSORSHAPE_UNDERLINE);
  EXPECT_EQ(p.T().CursorColumn(), 10);
  EXPECT_EQ(p.T().CursorRow(), 5);

  p.T().Send("d");  // DAC entry 1 becomes (63, 0, 63): every cell of colour 1 changes
  ASSERT_TRUE(p.T().WaitFor([&] { return p.T().Cell(7, 0).Fg == 0xFF00FF; }, 5000));
  p.T().Send("h");
  ASSERT_TRUE(
      p.T().WaitFor([&] { return p.T().CursorShape() == VTERM_PROP_CURSORSHAPE_BLOCK; }, 5000));
  EXPECT_EQ(p.T().CursorRow(), 6);
  p.T().Send("o");
  ASSERT_TRUE(p.T().WaitFor([&] { return !p.T().CursorVisible(); }, 5000));
  p.T().Send("q");
  EXPECT_EQ(p.T().WaitExit(), 0);
}

TEST(TerminalHost, TonesRingTheBellAtMostEveryTenthOfASecond) {
  Probe p("screen");
  ASSERT_TRUE(p.WaitForLines(2001));
  p.T().Send("b");
  ASSERT_TRUE(p.WaitForLines(2002));
  p.T().Pump(100);
  EXPECT_EQ(p.T().Bells(), 2);  // 800 Hz and 600 Hz 20 ms apart ring once; 500 Hz again
}

TEST(TerminalHost, NormalEndRestoresTheTerminal) {
  Probe p("screen");
  ASSERT_TRUE(p.WaitForLines(2001));
  ASSERT_TRUE(p.T().AltScreen());
  EXPECT_FALSE(SameSettings(p.T().Settings(), p.T().InitialSettings()));
  p.T().Send("q");
  EXPECT_EQ(p.T().WaitExit(), 0);
  p.T().Pump(50);
  EXPECT_TRUE(SameSettings(p.T().Settings(), p.T().InitialSettings()));
  EXPECT_FALSE(p.T().AltScreen());
  EXPECT_TRUE(p.T().CursorVisible());
  // Mouse reporting, bracketed paste and wrapping are switched off again.
  const std::string& out = p.T().Output();
  for (const char* off : {"\x1b[?1000l", "\x1b[?1003l", "\x1b[?1006l", "\x1b[?2004l", "\x1b[?7h"})
    EXPECT_NE(out.rfind(off), std::string::npos) << off + 1;
  // The final screen's text stays on the normal screen.
  EXPECT_NE(p.T().Screen().find("\u263A\u263B\u2665"), std::string::npos) << p.T().Screen();
}

class EndSignal : public testing::TestWithParam<int> {};

TEST_P(EndSignal, RestoresAndEndsWith128PlusTheSignal) {
  int sig = GetParam();
  Probe p("idle");
  ASSERT_TRUE(p.T().WaitForText("idle", 0, 0));
  p.T().Signal(sig);
  EXPECT_EQ(p.T().WaitExit(), 128 + sig);
  p.T().Pump(50);
  EXPECT_TRUE(SameSettings(p.T().Settings(), p.T().InitialSettings()));
  EXPECT_FALSE(p.T().AltScreen());
  EXPECT_TRUE(p.T().CursorVisible());
}

INSTANTIATE_TEST_SUITE_P(Signals, EndSignal, testing::Values(SIGTERM, SIGHUP, SIGINT, SIGQUIT),
                         [](const testing::TestParamInfo<int>& info) {
                           return std::string(sigabbrev_np(info.param));
                         });

TEST(TerminalHost, ClosedTerminalEndsTheProgram) {
  Probe p("idle");
  ASSERT_TRUE(p.T().WaitForText("idle", 0, 0));
  p.T().Hangup();
  EXPECT_EQ(p.T().WaitExit(), 128 + SIGHUP);
}

TEST(TerminalHost, CrashRestoresTheTerminalThenTakesTheDefaultAction) {
  Probe p("crash");
  ASSERT_TRUE(p.T().WaitForText("crashing", 0, 0));
  EXPECT_EQ(p.T().WaitExit(), 128 + SIGSEGV);
  EXPECT_TRUE(SameSettings(p.T().Settings(), p.T().InitialSettings()));
  EXPECT_FALSE(p.T().AltScreen());
}

TEST(TerminalHost, RuntimeErrorRestoresThenReportsOnStandardError) {
  Probe p("error");
  int code = p.T().WaitExit();
  EXPECT_EQ(code, 3);  // DOS: path not found
  p.T().Pump(50);
  EXPECT_TRUE(SameSettings(p.T().Settings(), p.T().InitialSettings()));
  EXPECT_FALSE(p.T().AltScreen());
  EXPECT_NE(p.T().Screen().find("Runtime error 3: "), std::string::npos) << p.T().Screen();
}

TEST(TerminalHost, SuspendGivesTheTerminalBackAndResumeRepaints) {
  Probe p("idle");
  ASSERT_TRUE(p.T().WaitForText("idle", 0, 0));
  p.T().Signal(SIGTSTP);
  ASSERT_TRUE(p.T().WaitFor([&] { return p.T().Stopped(); }, 5000));
  p.T().Pump(50);
  EXPECT_TRUE(SameSettings(p.T().Settings(), p.T().InitialSettings()));
  EXPECT_FALSE(p.T().AltScreen());
  p.T().Signal(SIGCONT);
  ASSERT_TRUE(p.T().WaitFor([&] { return p.T().AltScreen(); }, 5000));
  EXPECT_TRUE(p.T().WaitForText("idle", 0, 0)) << p.T().Screen();
  EXPECT_FALSE(SameSettings(p.T().Settings(), p.T().InitialSettings()));
  p.T().Signal(SIGTERM);
  EXPECT_EQ(p.T().WaitExit(), 128 + SIGTERM);
  EXPECT_TRUE(SameSettings(p.T().Settings(), p.T().InitialSettings()));
}

TEST(TerminalHost, WindowSizeChangesRecentreOrExplain) {
  Probe p("idle");
  ASSERT_TRUE(p.T().WaitForText("idle", 0, 0));
  p.T().Resize(100, 31);
  EXPECT_TRUE(p.T().WaitForText("idle", 10, 3)) << p.T().Screen();
  p.T().Resize(60, 20);
  EXPECT_TRUE(
      p.T().WaitFor([&] { return p.T().Screen().find("60 \u00d7 20") != std::string::npos; }, 5000))
      << p.T().Screen();
  p.T().Resize(80, 25);
  EXPECT_TRUE(p.T().WaitForText("idle", 0, 0)) << p.T().Screen();
}

TEST(TerminalHost, MouseReportsBecomeThePointerOfTheCell) {
  Probe p("mouse");
  ASSERT_TRUE(p.T().WaitForText("ready", 0, 0));
  p.T().MouseMove(30, 12);
  ASSERT_TRUE(p.WaitForLines(1));
  p.T().MouseButton(1, true);
  ASSERT_TRUE(p.WaitForLines(2));
  p.T().MouseButton(1, false);
  ASSERT_TRUE(p.WaitForLines(3));
  std::vector<std::string> lines = p.Lines();
  EXPECT_EQ(lines[0], "240 192 0");  // cell (30, 12): pixel (240, 192)
  EXPECT_EQ(lines[1], "240 192 1");
  EXPECT_EQ(lines[2], "240 192 0");
  // In a larger terminal the screen stands centred: the same cell is 10 columns and 3 rows on.
  p.T().Resize(100, 31);
  ASSERT_TRUE(p.T().WaitForText("ready", 10, 3));
  p.T().MouseMove(5, 5);
  ASSERT_TRUE(p.WaitForLines(4));
  p.T().MouseMove(40, 15);
  ASSERT_TRUE(p.WaitForLines(5));
  lines = p.Lines();
  EXPECT_EQ(lines[3], "0 32 0");  // left of the screen: its first column; row 5 - 3
  EXPECT_EQ(lines[4], "240 192 0");
}

// The colour depth comes from what the terminal answers, TERM and COLORTERM only where it says
// nothing. Each terminal answers the device attributes (but one) and the rest as the case says.
struct ColourCase {
  const char* Name;
  const char* Term;
  const char* ColorTerm;
  std::vector<std::pair<std::string, std::string>> Answers;
  const char* Depth;       // "24-bit", "256", "16", or "palette": 16 numbers, entries set by OSC 4
  bool Palette = false;    // the terminal answers the palette query too, as xterm does
  bool Attributes = true;  // ... and the device attributes, which end its answers
};

class ColourDepthByAsking : public testing::TestWithParam<ColourCase> {};

TEST_P(ColourDepthByAsking, ChoosesTheDepthTheTerminalAnswers) {
  const ColourCase& c = GetParam();
  const std::string rendition = "\x1b[38;2;1;2;3m\x1bP$qm\x1b\\";
  const std::string rgb = "\x1bP+q524742\x1b\\", tc = "\x1bP+q5463\x1b\\";
  const std::string colors = "\x1bP+q636f6c6f7273\x1b\\", da2 = "\x1b[>c";
  PtyOptions options;
  options.Term = c.Term;
  options.ColorTerm = c.ColorTerm;
  options.AnswerQueries = false;
  options.PaletteQueries = c.Palette;
  for (const auto& [query, reply] : c.Answers) {
    const std::string& q = query == "rendition" ? rendition
                           : query == "RGB"     ? rgb
                           : query == "Tc"      ? tc
                           : query == "DA2"     ? da2
                                                : colors;
    options.Answers.push_back({q, reply});
  }
  if (c.Attributes) options.Answers.push_back(kDeviceAttributes);
  Probe p("idle", options);
  ASSERT_TRUE(p.T().WaitForText("idle", 0, 0)) << p.T().Screen();
  p.T().WaitQuiet(100);
  const std::string& out = p.T().Output();
  // The queries go out on the alternate screen, the device attributes last.
  size_t alternate = out.find("\x1b[?1049h"), attributes = out.find("\x1b[c");
  ASSERT_NE(alternate, std::string::npos);
  for (const std::string& q : {rendition, rgb, tc, colors}) {
    size_t at = out.find(q);
    EXPECT_GT(at, alternate);
    EXPECT_LT(at, attributes);
  }
  // The rest of the output: the screen in the chosen depth.
  std::string screen = out.substr(attributes);
  bool direct = screen.find("8;2;") != std::string::npos;
  bool indexed = screen.find("8;5;") != std::string::npos;
  bool palette = screen.find("\x1b]4;0;rgb:") != std::string::npos;
  const char* depth = DepthOf(screen);
  if (direct || indexed) {
    EXPECT_FALSE(palette) << "the palette is left alone";
  }
  if (!direct && !indexed) {
    EXPECT_NE(screen.find("\x1b[37;40m"), std::string::npos) << "light grey on black";
  }
  EXPECT_STREQ(depth, c.Depth);
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, ColourDepthByAsking,
    testing::Values(
        ColourCase{"none_xterm", "xterm", "", {}, "16"},
        ColourCase{"none_xterm_256color", "xterm-256color", "", {}, "256"},
        ColourCase{"none_truecolor", "xterm-256color", "truecolor", {}, "24-bit"},
        ColourCase{"rendition_direct",
                   "xterm",
                   "",
                   {{"rendition", "\x1bP1$r0;38:2::1:2:3m\x1b\\"}},
                   "24-bit"},
        ColourCase{"rendition_direct_semicolons",
                   "xterm",
                   "",
                   {{"rendition", "\x1bP1$r38;2;1;2;3m\x1b\\"}},
                   "24-bit"},
        ColourCase{"xtgettcap_rgb",
                   "xterm",
                   "",
                   {{"RGB", "\x1bP1+r524742=38\x1b\\"}, {"Tc", "\x1bP0+r5463\x1b\\"}},
                   "24-bit"},
        ColourCase{"tmux_tc", "screen", "", {{"Tc", "\x1bP1+r5463\x1b\\"}}, "24-bit"},
        ColourCase{
            "answers_256_over_colorterm",
            "tmux-256color",
            "truecolor",
            {{"RGB", "\x1bP0+r524742\x1b\\"}, {"colors", "\x1bP1+r636f6c6f7273=323536\x1b\\"}},
            "256"},
        ColourCase{"rendition_mapped_to_256",
                   "xterm",
                   "truecolor",
                   {{"rendition", "\x1bP1$r0;38;5;16m\x1b\\"}},
                   "256"},
        ColourCase{
            "colors_8", "xterm-256color", "", {{"colors", "\x1bP1+r636f6c6f7273=38\x1b\\"}}, "16"},
        ColourCase{"refused_everything",
                   "xterm-256color",
                   "",
                   {{"rendition", "\x1bP0$r\x1b\\"}, {"RGB", "\x1bP0+r524742\x1b\\"}},
                   "256"},
        // A terminal that keeps 24-bit colour as set, its palette read and its kind not told:
        // the palette, for fades of 16 colours a step.
        ColourCase{"xterm_direct_with_palette",
                   "xterm",
                   "",
                   {{"rendition", "\x1bP1$r0;38:2::1:2:3m\x1b\\"}},
                   "palette",
                   true},
        // xterm itself, told by its secondary attributes, draws no cell again when a palette
        // entry changes (a page drawn faded out stays black): its colours without the palette.
        ColourCase{"xterm_by_its_attributes_without_palette",
                   "xterm",
                   "",
                   {{"rendition", "\x1bP1$r0;38:2::1:2:3m\x1b\\"}, {"DA2", "\x1b[>41;379;0c"}},
                   "24-bit",
                   true},
        ColourCase{"xterm_by_its_attributes_mapped_without_palette",
                   "xterm",
                   "truecolor",
                   {{"rendition", "\x1bP1$r0;38:5:16m\x1b\\"}, {"DA2", "\x1b[>41;379;0c"}},
                   "256",
                   true},
        // The same xterm without direct colour reports the rendition mapped, with colons.
        ColourCase{"xterm_mapped_with_palette",
                   "xterm",
                   "truecolor",
                   {{"rendition", "\x1bP1$r0;38:5:16m\x1b\\"}},
                   "palette",
                   true},
        ColourCase{"only_the_palette_answered", "xterm-256color", "", {}, "palette", true},
        ColourCase{"palette_and_truecolor_announced", "xterm", "truecolor", {}, "palette", true},
        // The palette answered, but the start stopped waiting before the rest came (the kind
        // among them, which could have been xterm's): the colours TERM names, no palette.
        ColourCase{
            "palette_answered_the_rest_too_late", "xterm-256color", "", {}, "256", true, false},
        // tmux answers none of the colour queries but keeps 24-bit colour; its palette is left
        // alone, as a change of it redraws the whole pane.
        ColourCase{"tmux_by_its_attributes",
                   "tmux-256color",
                   "",
                   {{"rendition", "\x1bP0$r\x1b\\"}, {"DA2", "\x1b[>84;0;0c"}},
                   "24-bit",
                   true}),
    [](const testing::TestParamInfo<ColourCase>& info) { return std::string(info.param.Name); });

// In 16 colours a fade is seen: white goes through light grey and dark grey to black and back.
TEST(TerminalHost, SixteenColourFadeShowsItsLevels) {
  PtyOptions options;
  options.Term = "xterm";
  options.ColorTerm = "";
  options.AnswerQueries = false;  // a terminal that answers only the device attributes
  options.Answers = {kDeviceAttributes};
  Probe p("fade", options);
  std::vector<uint32_t> seen;
  bool done = p.T().WaitFor(
      [&] {
        ShownCell cell = p.T().Cell(0, 14);  // row 15: white letters
        if (cell.Glyph == U'C' && (seen.empty() || seen.back() != cell.Fg)) seen.push_back(cell.Fg);
        return p.T().Screen().find("faded") != std::string::npos;
      },
      15000);
  ASSERT_TRUE(done) << p.T().Screen();
  std::vector<uint32_t> distinct = seen;
  std::sort(distinct.begin(), distinct.end());
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  EXPECT_GE(distinct.size(), 4u) << "white, light grey, dark grey, black";
  EXPECT_GE(seen.size(), 7u) << "down through the levels and up again";
  EXPECT_EQ(p.T().Cell(0, 14).Fg, seen.front()) << "white again at the end";
  const std::string& out = p.T().Output();
  EXPECT_EQ(out.find("8;2;", out.find("\x1b[c")), std::string::npos) << "16 colours only";
}

// A terminal that answers a palette query (and the device attributes, nothing else): in 16
// and in 256 colours the screen is drawn in palette entries 0..15, and a fade only redefines
// them, each step far less than a repaint.
class PaletteFade : public testing::TestWithParam<const char*> {};

TEST_P(PaletteFade, RedefinesThePaletteInsteadOfRepainting) {
  PtyOptions options;
  options.Term = GetParam();
  options.ColorTerm = "";
  options.AnswerQueries = false;
  options.PaletteQueries = true;
  options.Answers = {kDeviceAttributes};
  Probe p("fade", options);
  std::vector<uint32_t> seen;
  size_t drawn = std::string::npos;
  bool done = p.T().WaitFor(
      [&] {
        ShownCell cell = p.T().Cell(0, 14);  // row 15: white letters
        if (cell.Glyph == U'C') {
          if (drawn == std::string::npos) drawn = p.T().Output().size();
          if (seen.empty() || seen.back() != cell.Fg) seen.push_back(cell.Fg);
        }
        return p.T().Screen().find("faded") != std::string::npos;
      },
      15000);
  ASSERT_TRUE(done) << p.T().Screen();
  ASSERT_NE(drawn, std::string::npos);
  const std::string& out = p.T().Output();
  // Cells in the 16 colour numbers, never in 256 or 24-bit colour.
  std::string screen = out.substr(out.find("\x1b[c"));
  EXPECT_EQ(screen.find("8;5;"), std::string::npos);
  EXPECT_EQ(screen.find("8;2;"), std::string::npos);
  // What came after the screen was drawn: palette entries, and hardly anything else.
  // White (entry 15, the last one set) changes at every step: a step ends with it.
  // The cursor's colour (OSC 12) follows its cell's, at most once a step.
  std::string fade = out.substr(out.find("\x1b]4;", drawn)), rest;
  int steps = 0, cursor_colours = 0;
  size_t step_start = 0, largest_step = 0;
  for (size_t at = 0; at < fade.size();) {
    if (fade.compare(at, 5, "\x1b]12;") == 0) {
      ++cursor_colours;
      at = fade.find("\x1b\\", at) + 2;
    } else if (fade.compare(at, 4, "\x1b]4;") == 0) {
      size_t end = fade.find("\x1b\\", at);
      ASSERT_NE(end, std::string::npos);
      bool white = fade.compare(at, 7, "\x1b]4;15;") == 0;
      at = end + 2;
      if (white) {
        ++steps;
        largest_step = std::max(largest_step, at - step_start);
        step_start = at;
      }
    } else {
      rest.push_back(fade[at++]);
    }
  }
  // 63 steps out and 63 in; a loaded machine may show two steps in one frame now and then.
  EXPECT_GE(steps, 60);
  EXPECT_LE(largest_step, 1024u);
  EXPECT_LT(rest.size(), 200u) << "not a repaint";
  EXPECT_LE(cursor_colours, steps + 2);
  // The terminal showed the levels, and white again at the end.
  EXPECT_GE(seen.size(), 20u);
  EXPECT_EQ(p.T().Cell(0, 14).Fg, 0xFFFFFFu);
  EXPECT_EQ(p.T().PaletteColour(15), 0xFFFFFFu);
  EXPECT_EQ(p.T().PaletteColour(4), 0x0000AAu) << "the DAC's blue in the terminal's blue";
}

INSTANTIATE_TEST_SUITE_P(Depths, PaletteFade, testing::Values("xterm", "xterm-256color"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param) == "xterm" ? "sixteen" : "indexed256";
                         });

// Whatever way the program ends, the window title and the palette come back.
struct ExitCase {
  const char* Name;
  const char* Key;  // typed after the fade, or nullptr: SIGTERM
  int Code;
};

void PrintTo(const ExitCase& c, std::ostream* os) {
  *os << c.Name;
}

class ExitPath : public testing::TestWithParam<ExitCase> {};

TEST_P(ExitPath, PutsTheTitleAndThePaletteBack) {
  const ExitCase& c = GetParam();
  PtyOptions options;
  options.Term = "xterm-256color";
  options.ColorTerm = "";
  options.AnswerQueries = false;
  options.PaletteQueries = true;
  options.Answers = {kDeviceAttributes};
  Probe p("fade", options);
  uint32_t initial[16];
  for (int i = 0; i < 16; ++i) initial[i] = p.T().PaletteColour(i);
  ASSERT_TRUE(
      p.T().WaitFor([&] { return p.T().Screen().find("faded") != std::string::npos; }, 15000))
      << p.T().Screen();
  EXPECT_EQ(p.T().Title(), "VeQ Application Generator");
  EXPECT_NE(p.T().PaletteColour(4), initial[4]) << "the palette is the DAC's";
  if (c.Key)
    p.T().Send(c.Key);
  else
    p.T().Signal(SIGTERM);
  EXPECT_EQ(p.T().WaitExit(), c.Code);
  p.T().Pump(50);
  const std::string& out = p.T().Output();
  size_t push = out.find("\x1b[22;2t"), pop = out.rfind("\x1b[23;2t");
  ASSERT_NE(push, std::string::npos);
  EXPECT_LT(push, out.find("\x1b]2;VeQ Application Generator"));
  ASSERT_NE(pop, std::string::npos);
  EXPECT_GT(pop, out.rfind("\x1b]2;"));
  EXPECT_TRUE(PalettePutBack(out));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(p.T().PaletteColour(i), initial[i]) << i;
  EXPECT_FALSE(p.T().AltScreen());
}

INSTANTIATE_TEST_SUITE_P(Ends, ExitPath,
                         testing::Values(ExitCase{"quit", "q", 0},
                                         ExitCase{"sigterm", nullptr, 128 + SIGTERM},
                                         ExitCase{"crash", "c", 128 + SIGSEGV}),
                         [](const testing::TestParamInfo<ExitCase>& info) {
                           return std::string(info.param.Name);
                         });

// A suspension gives the terminal its palette and title back; the resume sets them again.
TEST(TerminalHost, SuspendPutsThePaletteBackAndResumeSetsItAgain) {
  PtyOptions options;
  options.Term = "xterm";
  options.ColorTerm = "";
  options.AnswerQueries = false;
  options.PaletteQueries = true;
  options.Answers = {kDeviceAttributes};
  Probe p("fade", options);
  const uint32_t initial_blue = p.T().PaletteColour(4);
  ASSERT_TRUE(
      p.T().WaitFor([&] { return p.T().Screen().find("faded") != std::string::npos; }, 15000));
  ASSERT_EQ(p.T().PaletteColour(4), 0x0000AAu);
  p.T().Signal(SIGTSTP);
  ASSERT_TRUE(p.T().WaitFor([&] { return p.T().Stopped(); }, 5000));
  p.T().Pump(50);
  EXPECT_EQ(p.T().PaletteColour(4), initial_blue);
  EXPECT_NE(p.T().Output().rfind("\x1b[23;2t"), std::string::npos);
  p.T().ClearOutput();
  p.T().Signal(SIGCONT);
  ASSERT_TRUE(p.T().WaitFor([&] { return p.T().PaletteColour(4) == 0x0000AAu; }, 5000));
  EXPECT_NE(p.T().Output().find("\x1b[22;2t\x1b]2;VeQ Application Generator"), std::string::npos);
  p.T().Send("q");
  EXPECT_EQ(p.T().WaitExit(), 0);
  EXPECT_EQ(p.T().PaletteColour(4), initial_blue);
}

// The end's device-attributes query reads what the terminal still sends before its answer. It
// goes only to a terminal that answered at the start, and waits as long as that answer took
// (with room to spare): an answer that comes late, as over a slow link, is read by the program
// and never left for the shell, also when it came after the start stopped waiting for it.
struct LateAnswerCase {
  const char* Name;
  int DelayMs;  // -1: the terminal does not answer at all
};

void PrintTo(const LateAnswerCase& c, std::ostream* os) {
  *os << c.Name;
}

class LateAnswer : public testing::TestWithParam<LateAnswerCase> {};

TEST_P(LateAnswer, NothingIsLeftForTheShell) {
  const LateAnswerCase& c = GetParam();
  PtyOptions options;
  options.AnswerQueries = false;
  if (c.DelayMs >= 0) {
    options.Answers = {{"\x1b[c", "\x1b[?64;1;2;6;9;15;18;21;22c"}};
    options.AnswersDelayMs = c.DelayMs;
  }
  Probe p("idle", options);
  ASSERT_TRUE(p.T().WaitForText("idle", 0, 0, 15000)) << p.T().Screen();
  p.T().Pump(c.DelayMs + 200);  // a late answer to the start has come
  p.T().Signal(SIGTERM);
  EXPECT_EQ(p.T().WaitExit(), 128 + SIGTERM);
  EXPECT_EQ(p.T().InputLeft(), "");
  const std::string& out = p.T().Output();
  int queries = 0;
  for (size_t at = out.find("\x1b[c"); at != std::string::npos; at = out.find("\x1b[c", at + 1))
    ++queries;
  EXPECT_EQ(queries, c.DelayMs >= 0 ? 2 : 1) << "asked again at the end only if answered";
}

INSTANTIATE_TEST_SUITE_P(Terminals, LateAnswer,
                         testing::Values(LateAnswerCase{"InAQuarterSecond", 250},
                                         LateAnswerCase{"AfterTheStartGaveUp", 1000},
                                         LateAnswerCase{"Never", -1}),
                         [](const testing::TestParamInfo<LateAnswerCase>& info) {
                           return std::string(info.param.Name);
                         });

// An end before the terminal has answered the start's queries, on a link where every answer
// takes half a second: the answers still owed are read and dropped by the program as they come,
// and none is left for the shell.
struct EarlyEndCase {
  const char* Name;
  int AtMs;    // after the queries went out
  bool CtrlC;  // Ctrl-C twice, else SIGTERM
  int Code;
};

void PrintTo(const EarlyEndCase& c, std::ostream* os) {
  *os << c.Name;
}

class EarlyEnd : public testing::TestWithParam<EarlyEndCase> {};

TEST_P(EarlyEnd, TheAnswersStillOwedAreNotLeftForTheShell) {
  const EarlyEndCase& c = GetParam();
  PtyOptions options;
  options.AnswerQueries = false;
  options.Answers = {{"\x1b[?2026$p", "\x1b[?2026;2$y"},
                     {"\x1b[?25$p", "\x1b[?25;1$y"},
                     {"\x1bP$q q\x1b\\", "\x1bP1$r2 q\x1b\\"},
                     {"\x1b]4;0;?\x1b\\", "\x1b]4;0;rgb:0000/0000/0000\x1b\\"},
                     {"\x1b]4;15;?\x1b\\", "\x1b]4;15;rgb:ffff/ffff/ffff\x1b\\"},
                     {"\x1b[6n", "\x1b[1;2R"},
                     kDeviceAttributes};
  options.AnswersDelayMs = 500;
  Probe p("idle", options);
  ASSERT_TRUE(
      p.T().WaitFor([&] { return p.T().Output().find("\x1b[c") != std::string::npos; }, 10000));
  p.T().Pump(c.AtMs);
  if (c.CtrlC)
    p.T().Send("\x03\x03");
  else
    p.T().Signal(SIGTERM);
  EXPECT_EQ(p.T().WaitExit(), c.Code);
  EXPECT_EQ(p.T().InputLeft(), "");
}

INSTANTIATE_TEST_SUITE_P(Ends, EarlyEnd,
                         testing::Values(EarlyEndCase{"CtrlCTwice", 400, true, 128 + SIGINT},
                                         EarlyEndCase{"Terminate", 200, false, 128 + SIGTERM}),
                         [](const testing::TestParamInfo<EarlyEndCase>& info) {
                           return std::string(info.param.Name);
                         });

TEST(TerminalHost, NotATerminalChangesNothing) {
  std::string command = std::string(VEQ_PROBE_PATH) + " idle < /dev/null 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buffer[256];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  int status = pclose(pipe);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_NE(out.find("needs a terminal"), std::string::npos) << out;
  EXPECT_EQ(out.find('\x1b'), std::string::npos);
}

TEST(TerminalHost, DumbTerminalChangesNothing) {
  PtyOptions options;
  options.Term = "dumb";
  Probe p("idle", options);
  EXPECT_EQ(p.T().WaitExit(), 1);
  EXPECT_TRUE(SameSettings(p.T().Settings(), p.T().InitialSettings()));
  EXPECT_EQ(p.T().Output().find('\x1b'), std::string::npos);
  EXPECT_NE(p.T().Output().find("TERM=dumb"), std::string::npos);
}

}  // namespace
}  // namespace terminal_test
