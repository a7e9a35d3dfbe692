// The real veqapp in a pseudo-terminal, read back through libvterm, against the same program on
// the headless host: what the terminal shows must be what text memory and the DAC hold.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/program_start.h"
#include "hosts/headless/headless.h"
#include "hosts/terminal/renderer.h"
#include "platform/cp437.h"
#include "platform/mouse_driver.h"
#include "tests/hosts/terminal/pty_terminal.h"

namespace terminal_test {
namespace {

// The VGA's default attribute palette: attribute colour -> DAC entry.
constexpr uint8_t kAttributePalette[16] = {0,    1,    2,    3,    4,    5,    0x14, 7,
                                           0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

uint32_t Rgb(const std::array<uint8_t, 768>& dac, int colour) {
  const uint8_t* c = &dac[kAttributePalette[colour & 15] * 3];
  auto eight = [](uint8_t six) { return static_cast<uint32_t>((six & 63) * 255 / 63); };
  return eight(c[0]) << 16 | eight(c[1]) << 8 | eight(c[2]);
}

// The cells of rows [first, last] (from 1) where the terminal differs from the session; "" when
// it shows the same glyphs and colours. The terminal shows screen row r on its row r - 1 - top,
// column c on its column c - 1 + left.
std::string Differences(const PtyTerminal& t, const headless::Session& s, int first = 1,
                        int last = 25, int top = 0, int left = 0) {
  std::array<uint8_t, 768> dac = s.Dac();
  std::string all;
  for (int row = first; row <= last; ++row) {
    for (int column = 1; column <= 80; ++column) {
      uint8_t c = s.CharAt(column, row), a = s.AttrAt(column, row);
      ShownCell shown = t.Cell(column - 1 + left, row - 1 - top);
      char32_t glyph = pc::kCp437ToUnicode[c];
      bool blank = glyph == U' ' || glyph == 0xA0;
      bool same = (shown.Glyph == glyph || (blank && shown.Glyph == U' ')) &&
                  shown.Bg == Rgb(dac, (a >> 4) & 7) && (blank || shown.Fg == Rgb(dac, a & 15));
      if (!same && all.size() < 300)
        all += "(" + std::to_string(column) + "," + std::to_string(row) + ") ";
    }
  }
  return all;
}

class Veqapp : public testing::Test {
 protected:
  Veqapp() : session_(VeqMain, Options()) {}
  static headless::Options Options() {
    headless::Options o;
    o.Mouse = true;
    o.VgaDisplayQueries = false;  // as on the terminal host
    return o;
  }
  // Waits until the terminal shows what the session shows.
  bool Shows(int timeout_ms = 10000) {
    bool same = app_.WaitFor([&] { return Differences(app_, session_).empty(); }, timeout_ms);
    if (!same)
      ADD_FAILURE() << "differs at " << Differences(app_, session_) << "\n"
                    << app_.Screen() << session_.ScreenDump();
    return same;
  }
  void ToMainMenu() {
    session_.Advance(8000);  // start-up lines, mouse pause, fades: the title stands
    ASSERT_TRUE(Shows());
    app_.Pump(100);
    app_.Send(" ");
    session_.Key("Space");
    session_.Advance(3000);
    ASSERT_TRUE(Shows());
  }

  headless::Session session_;
  PtyTerminal app_{VEQAPP_PATH};
};

TEST_F(Veqapp, TitlePageShowsTextMemoryThroughTheDac) {
  session_.Advance(8000);
  EXPECT_TRUE(Shows());
  // And in 24-bit colour: the saved palette's colours, not the nearest of 256.
  EXPECT_NE(app_.Output().find("\x1b[38;2;"), std::string::npos);
}

TEST_F(Veqapp, MainMenuHighlightFollowsKeysAndPointer) {
  ToMainMenu();
  app_.Send("\x1b[B");  // Down: Apply
  session_.Key("Down");
  session_.Advance(500);
  EXPECT_TRUE(Shows());
  app_.MouseMove(29, 14);  // the pointer onto QUiT
  session_.MoveMouseToCell(29, 14);
  session_.Advance(500);
  EXPECT_TRUE(Shows());
}

// Clicks reach the menus at the cell the terminal reports, and the inverted pointer cell stands
// there: Apply opens the position menu, Coder its form.
TEST_F(Veqapp, ClicksOpenThePositionMenuAndAForm) {
  ToMainMenu();
  auto click = [&](int column0, int row0) {
    app_.MouseMove(column0, row0);
    session_.MoveMouseToCell(column0, row0);
    session_.Advance(200);
    ASSERT_TRUE(Shows());
    app_.MouseButton(1, true);
    app_.MouseButton(1, false);
    session_.Click(pc::kLeftButton);
  };
  click(40, 13);  // Apply
  EXPECT_EQ(session_.AttrAt(41, 14), 0x61) << "the highlight 1Eh under the pointer, inverted";
  ASSERT_TRUE(session_.WaitForText("ANSi Artist", 13, 2));
  session_.Advance(2000);
  ASSERT_TRUE(Shows());
  click(15, 7);  // Coder
  ASSERT_TRUE(session_.WaitForText("Coder", 7, 11));
  ASSERT_TRUE(session_.WaitForText("Handle:", 4, 14));
  session_.Advance(1000);
  EXPECT_TRUE(Shows());
}

// Letters outside ASCII typed into a field: each is refused with the field's tone, and none acts
// as a key (é would be the mouse moving left, á Alt+D, ╟ Home). The field keeps what it took.
TEST_F(Veqapp, TextNoFieldCanTakeIsRefusedWithTheTone) {
  ToMainMenu();
  app_.Send("\x1b[B");  // Apply
  session_.Key("Down");
  session_.Advance(500);
  ASSERT_TRUE(Shows());
  app_.Send("\r");  // the position menu, on ANSi Artist
  session_.Key("Enter");
  ASSERT_TRUE(session_.WaitForText("ANSi Artist", 13, 2));
  session_.Advance(2000);
  ASSERT_TRUE(Shows());
  app_.Send("\r");  // its form
  session_.Key("Enter");
  ASSERT_TRUE(session_.WaitForText("Handle:", 4, 14));
  session_.Advance(1000);
  ASSERT_TRUE(Shows());
  // The Handle field: 25 cells from column 12 of row 14.
  ASSERT_TRUE(
      app_.WaitFor([&] { return app_.CursorRow() == 13 && app_.CursorColumn() == 11; }, 5000))
      << app_.Screen();

  // The field's cells by column: the form's art beside them is not ASCII.
  auto Glyphs = [&](int column, int row, int count) {
    std::u32string shown;
    for (int i = 0; i < count; ++i) shown += app_.Cell(column + i, row).Glyph;
    return shown;
  };
  const int bells = app_.Bells();
  app_.Send(
      "Ren\xc3\xa9"
      "e\xc3\xa1\xe2\x95\x9f\xf0\x9f\x98\x80");  // Renée, á, ╟, an emoji
  session_.Type("Ren");
  session_.PushKey(127, 0);
  session_.Type("e");
  for (int i = 0; i < 3; ++i) session_.PushKey(127, 0);
  session_.Advance(1000);
  ASSERT_TRUE(Shows());
  EXPECT_TRUE(app_.WaitFor([&] { return app_.CursorColumn() == 15; }, 2000))
      << "the cursor after \"Rene\", column " << app_.CursorColumn() + 1;
  EXPECT_EQ(Glyphs(11, 13, 4), U"Rene");
  EXPECT_GT(app_.Bells(), bells) << "the field's tone";
  int tones = 0;
  for (const headless::Tone& t : session_.Tones()) tones += t.Hz == 500;
  EXPECT_EQ(tones, 4) << "one refusal for each of the four";

  // Enter stores the text: the field is drawn again from its variable.
  app_.Send("\r");
  session_.Key("Enter");
  session_.Advance(1000);
  ASSERT_TRUE(Shows());
  EXPECT_EQ(Glyphs(11, 13, 4), U"Rene");
  EXPECT_EQ(app_.Cell(15, 13).Glyph, U'\u2591') << "padded after the four letters";
}

// Right held in the main menu: each Right chirps for a quarter of a second. The PC's buffer keeps
// 15 of the 200 repeats and drops the rest with its beep, so the menu is soon free for the next
// key; a queue of all 200 would chirp for 50 s.
TEST_F(Veqapp, AHeldKeyFillsThePcsBufferAndNoMore) {
  ToMainMenu();
  app_.WaitQuiet(300);
  const int bells = app_.Bells();
  std::string held;
  for (int i = 0; i < 200; ++i) held += "\x1b[C";
  app_.Send(held);
  app_.WaitQuiet(1000, 20000);  // the chirps are over
  // Each chirp rings the bell twice (800 Hz, then 600 Hz), and the beep for the dropped keys
  // once; the bell rings at most every tenth of a second, so the beep may swallow one ring.
  const int rung = app_.Bells() - bells;
  EXPECT_GE(rung, 2 * 15 - 1);
  EXPECT_LE(rung, 2 * 15 + 1);
  app_.Send("\x1b[B");
  session_.Key("Down");
  session_.Advance(500);
  EXPECT_TRUE(Shows()) << "Down acts: Apply";
}

// A paste coming in as a form opens counts for nothing, as keys typed then do: the form's keyboard
// flush drops what had come of it, and what comes of the same paste after the flush. The paste
// comes slowly, as over a slow link: 1300 characters over three seconds.
TEST_F(Veqapp, APasteMadeAsAFormOpensDoesNotReachItsFirstField) {
  ToMainMenu();
  app_.Send("\x1b[B");  // Apply
  session_.Key("Down");
  session_.Advance(500);
  app_.Send("\r");  // the position menu, on ANSi Artist
  session_.Key("Enter");
  ASSERT_TRUE(session_.WaitForText("ANSi Artist", 13, 2));
  session_.Advance(2000);
  ASSERT_TRUE(Shows());
  app_.Send("\r");  // its form, with the paste coming in while it opens
  session_.Key("Enter");
  app_.Send("\x1b[200~");
  for (int piece = 0; piece < 26; ++piece) {
    app_.Send(std::string(50, static_cast<char>('a' + piece)));
    app_.Pump(120);
  }
  app_.Send("\r\x1b[201~");
  ASSERT_TRUE(session_.WaitForText("Handle:", 4, 14));
  session_.Advance(1000);
  ASSERT_TRUE(Shows()) << "the empty Handle field";
  ASSERT_TRUE(
      app_.WaitFor([&] { return app_.CursorRow() == 13 && app_.CursorColumn() == 11; }, 5000))
      << app_.Screen();
  app_.Send("ok");  // typed
  session_.Type("ok");
  session_.Advance(500);
  EXPECT_TRUE(Shows()) << "the field holds only what was typed after the paste";
  EXPECT_EQ(app_.Cell(11, 13).Glyph, U'o');
  EXPECT_EQ(app_.Cell(12, 13).Glyph, U'k');
}

// Ctrl-C twice within a second in the middle of a form: the program ends as SIGINT ends it, the
// terminal given back, and the report that was there before is left as it was.
TEST_F(Veqapp, CtrlCTwiceEndsTheProgramAsSigintDoesAndLeavesTheReport) {
  const std::filesystem::path report = std::filesystem::path(app_.Directory()) / "VEQ.APP";
  const std::string earlier = "-- an earlier report\r\n";
  std::ofstream(report, std::ios::binary) << earlier;
  ToMainMenu();
  app_.Send("\x1b[B");  // Apply
  ASSERT_TRUE(
      app_.WaitFor([&] { return app_.RowText(13).find("Apply") != std::string::npos; }, 5000));
  app_.WaitQuiet(300);
  app_.Send("\r");  // the position menu, then the form of its first position
  ASSERT_TRUE(app_.WaitForText("ANSi Artist", 12, 1)) << app_.Screen();
  app_.WaitQuiet(300);
  app_.Send("\r");
  ASSERT_TRUE(
      app_.WaitFor([&] { return app_.CursorRow() == 13 && app_.CursorColumn() == 11; }, 10000))
      << app_.Screen();
  app_.Send("Moth");
  ASSERT_TRUE(app_.WaitFor([&] { return app_.Cell(14, 13).Glyph == U'h'; }, 5000)) << app_.Screen();
  app_.Send("\x03");  // one: the PC's Ctrl-C, which the field refuses
  app_.Pump(200);
  EXPECT_FALSE(app_.Exited());
  app_.Send("\x03");
  EXPECT_EQ(app_.WaitExit(), 128 + SIGINT);
  app_.Pump(50);
  EXPECT_TRUE(SameSettings(app_.Settings(), app_.InitialSettings()));
  EXPECT_FALSE(app_.AltScreen());
  EXPECT_TRUE(app_.CursorVisible());
  std::ifstream in(report, std::ios::binary);
  std::stringstream now;
  now << in.rdbuf();
  EXPECT_EQ(now.str(), earlier);
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(app_.Directory())) {
    (void)e;
    ++files;
  }
  EXPECT_EQ(files, 1) << "no temporary file left";
}

TEST_F(Veqapp, QuitLeavesTheCreditLineAndTheTerminalAsItWas) {
  ToMainMenu();
  app_.Send("\x1b");
  session_.Key("Esc");
  ASSERT_EQ(session_.WaitForExit(), 0);
  EXPECT_EQ(app_.WaitExit(), 0);
  app_.Pump(50);
  EXPECT_TRUE(SameSettings(app_.Settings(), app_.InitialSettings()));
  EXPECT_FALSE(app_.AltScreen());
  EXPECT_TRUE(app_.CursorVisible());
  // The final screen's text on the normal screen: the credit line on the first row.
  std::string credit = session_.RowText(1);
  credit.erase(credit.find_last_not_of(' ') + 1);
  ASSERT_FALSE(credit.empty());
  EXPECT_EQ(app_.RowText(0).substr(0, credit.size()), credit) << app_.Screen();
  // No application, no report: nothing is said of one.
  EXPECT_EQ(app_.Output().find("written to"), std::string::npos);
}

// GNU screen as it comes: no alternate screen (its altscreen is off), its own answers. The last
// frame stays on the terminal's one screen; the final text comes once, not printed over it.
TEST(VeqappInGnuScreen, WithoutAnAlternateScreenTheCreditLineStandsOnce) {
  headless::Options o;
  o.Mouse = false;  // inside screen the mouse is not used
  o.VgaDisplayQueries = false;
  headless::Session session(VeqMain, o);
  PtyOptions options;
  options.Term = "screen";  // 16 colours: the terminal's own, so only the text is compared
  options.ColorTerm = "";
  options.AltScreen = false;
  options.Before = "$ veqapp\r\n";  // started from a shell: the cursor below its prompt
  options.AnswerQueries = false;
  options.Answers = {{"\x1b[>c", "\x1b[>83;40800;0c"}, {"\x1b[c", "\x1b[?1;2c"}};
  PtyTerminal app(VEQAPP_PATH, options);
  auto shows = [&](const char* text) {
    return app.WaitFor([&] { return app.Screen().find(text) != std::string::npos; }, 20000);
  };
  ASSERT_TRUE(shows("1\u00b79\u00b79\u00b74")) << app.Screen();
  app.WaitQuiet(300);
  app.Send(" ");
  ASSERT_TRUE(shows("About VeQ")) << app.Screen();
  app.WaitQuiet(500);
  app.Send("\x1b");  // a lone Esc: QUiT
  session.Advance(8000);
  session.Key("Space");
  session.Advance(3000);
  session.Key("Esc");
  ASSERT_EQ(session.WaitForExit(), 0);
  EXPECT_EQ(app.WaitExit(), 0) << app.Screen();
  app.Pump(50);
  std::string credit = session.RowText(1);
  credit.erase(credit.find_last_not_of(' ') + 1);
  ASSERT_FALSE(credit.empty());
  int rows = 0;
  for (int row = 0; row < 25; ++row) rows += app.RowText(row).find(credit) != std::string::npos;
  EXPECT_EQ(rows, 1) << app.Screen();
}

// What a redraw of the title page costs in a terminal of the emulator's size whose pty says the
// given size, once the terminal shows the screen where it stands; -1 when it does not.
long TitleRedrawBytes(int columns, int rows, int pty_columns, int pty_rows) {
  headless::Options options;
  options.Mouse = true;
  options.VgaDisplayQueries = false;
  headless::Session session(VeqMain, options);
  PtyOptions o;
  o.Columns = columns;
  o.Rows = rows;
  o.PtyColumns = pty_columns;
  o.PtyRows = pty_rows;
  PtyTerminal t(VEQAPP_PATH, o);
  const int left = (columns - 80) / 2, top = -(rows - 25) / 2;
  auto shows = [&] {
    const bool same =
        t.WaitFor([&] { return Differences(t, session, 1, 25, top, left).empty(); }, 20000);
    if (!same)
      ADD_FAILURE() << columns << "x" << rows << " differs at "
                    << Differences(t, session, 1, 25, top, left) << "\n"
                    << session.ScreenDump();
    return same;
  };
  session.Advance(8000);  // the title stands
  if (!shows()) return -1;
  t.WaitQuiet(500);
  t.ClearOutput();
  t.Signal(SIGWINCH);  // the size taken again: a redraw in full
  t.WaitQuiet(500, 30000);
  const long bytes = static_cast<long>(t.Output().size());
  // Around the screen, nothing: the rows above and below it, its rows' two ends.
  for (auto [column, row] :
       {std::pair{0, 0}, {left - 1, -top}, {left + 80, -top + 24}, {columns - 1, rows - 1}})
    EXPECT_EQ(t.Cell(column, row).Glyph, U' ') << column << "," << row;
  if (!shows()) return -1;
  t.Send(" ");  // on to the main menu
  session.Key("Space");
  session.Advance(3000);
  if (!shows()) return -1;
  t.Signal(SIGTERM);
  t.WaitExit();
  return bytes;
}

// A pty (a caller's, or one that a telnet window size set) may say 65535 x 65535: the program
// takes at most kMostColumns x kMostRows, stands the screen at its centre and erases the rest,
// so that a redraw costs what it costs in a terminal a little larger than the screen.
TEST(VeqappHugeWindow, TheScreenStandsInTheSizeTakenAndARedrawCostsNoMore) {
  const long small = TitleRedrawBytes(84, 27, 0, 0);
  const long huge = TitleRedrawBytes(terminal::kMostColumns, terminal::kMostRows, 65535, 65535);
  ASSERT_GT(small, 4000);  // the screen's 2000 cells
  ASSERT_GT(huge, 0);
  EXPECT_LE(huge, small + 1024) << "at 84 x 27: " << small;
}

// --colours reaches the terminal: 256 colours asked for in a 24-bit terminal.
TEST(VeqappColours, TheModeAskedForOnTheCommandLine) {
  PtyOptions options;
  options.Args = {"--colours", "256"};
  PtyTerminal app(VEQAPP_PATH, options);
  ASSERT_TRUE(app.WaitFor(
      [&] { return app.Screen().find("1\u00b79\u00b79\u00b74") != std::string::npos; }, 20000))
      << app.Screen();
  const std::string& out = app.Output();
  std::string screen = out.substr(out.find("\x1b[c"));
  EXPECT_NE(screen.find("8;5;"), std::string::npos);
  EXPECT_EQ(screen.find("8;2;"), std::string::npos);
}

TEST_F(Veqapp, TerminateAtTheMainMenuRestoresTheTerminal) {
  ToMainMenu();
  app_.Signal(SIGTERM);
  EXPECT_EQ(app_.WaitExit(), 128 + SIGTERM);
  app_.Pump(50);
  EXPECT_TRUE(SameSettings(app_.Settings(), app_.InitialSettings()));
  EXPECT_FALSE(app_.AltScreen());
}

// A 256-colour terminal that lets its palette be read: the title page and the main menu in the
// DAC's exact colours, drawn in palette entries 0..15 that the fades redefine; the title set.
TEST(VeqappPalette, ShowsTheDacColoursExactlyThroughThePalette) {
  headless::Options o;
  o.Mouse = true;
  o.VgaDisplayQueries = false;
  headless::Session session(VeqMain, o);
  PtyOptions options;
  options.Term = "xterm-256color";
  options.ColorTerm = "";
  options.AnswerQueries = false;
  options.PaletteQueries = true;
  options.Answers = {kDeviceAttributes};
  PtyTerminal app(VEQAPP_PATH, options);
  auto shows = [&] {
    bool same = app.WaitFor([&] { return Differences(app, session).empty(); }, 10000);
    if (!same)
      ADD_FAILURE() << "differs at " << Differences(app, session) << "\n"
                    << app.Screen() << session.ScreenDump();
    return same;
  };
  session.Advance(8000);
  ASSERT_TRUE(shows());
  EXPECT_EQ(app.Title(), "VeQ Application Generator");
  app.Pump(100);
  app.Send(" ");
  session.Key("Space");
  session.Advance(3000);
  ASSERT_TRUE(shows());
  const std::string& out = app.Output();
  std::string screen = out.substr(out.find("\x1b[c"));
  EXPECT_EQ(screen.find("8;5;"), std::string::npos);
  EXPECT_EQ(screen.find("8;2;"), std::string::npos);
  EXPECT_NE(screen.find("\x1b]4;"), std::string::npos);
  app.Signal(SIGTERM);
  EXPECT_EQ(app.WaitExit(), 128 + SIGTERM);
  EXPECT_TRUE(PalettePutBack(app.Output()));
}

// A terminal of 16 colours that answers none of the colour questions (xterm's TERM, no
// COLORTERM): the title's fade out is seen, the white year going down through the standard
// colours' levels before the page changes, in the 16 colour numbers only.
TEST(VeqappSixteenColours, TheTitlesFadeGoesThroughTheLevels) {
  PtyOptions options;
  options.Term = "xterm";
  options.ColorTerm = "";
  options.AnswerQueries = false;
  options.Answers = {kDeviceAttributes};
  PtyTerminal app(VEQAPP_PATH, options);
  constexpr int kColumn = 35, kRow = 22;  // the "1" of 1994 on row 23
  ASSERT_TRUE(app.WaitForText("1", kColumn, kRow, 15000)) << app.Screen();
  app.WaitQuiet(300);  // the fade in is over: the title waits for a key
  std::vector<uint32_t> seen = {app.Cell(kColumn, kRow).Fg};
  auto sample = [&] {
    ShownCell cell = app.Cell(kColumn, kRow);
    if (cell.Glyph != U'1') return true;  // the main menu is being drawn
    if (seen.back() != cell.Fg) seen.push_back(cell.Fg);
    return false;
  };
  // A key the program did not take yet (nothing at all came of it) is typed again.
  const uint64_t before = app.BytesReceived();
  bool changed = false;
  for (int attempt = 0; attempt < 3 && !changed; ++attempt) {
    app.Send(" ");
    changed = app.WaitFor(sample, 4000);
    if (!changed && app.BytesReceived() != before) break;
  }
  ASSERT_TRUE(changed) << app.Screen();
  std::vector<uint32_t> distinct = seen;
  std::sort(distinct.begin(), distinct.end());
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  EXPECT_GE(distinct.size(), 3u) << "white, then at least two darker levels";
  auto brightness = [](uint32_t rgb) { return (rgb >> 16) + ((rgb >> 8) & 255) + (rgb & 255); };
  for (size_t i = 1; i < seen.size(); ++i)
    EXPECT_LT(brightness(seen[i]), brightness(seen[i - 1])) << "a fade out only darkens";
  const std::string& out = app.Output();
  std::string screen = out.substr(out.find("\x1b[c"));
  EXPECT_EQ(screen.find("8;5;"), std::string::npos);
  EXPECT_EQ(screen.find("8;2;"), std::string::npos);
  app.Signal(SIGTERM);
  EXPECT_EQ(app.WaitExit(), 128 + SIGTERM);
}

// A terminal of 80 columns and fewer than 25 rows shows the screen through a view of its own
// height: the rows that matter on each page, the highlight, and clicks mapped through it.
class ShortTerminal : public testing::TestWithParam<int> {
 protected:
  ShortTerminal() : session_(VeqMain, Veqapp_Options()), app_(VEQAPP_PATH, Size()) {}
  static headless::Options Veqapp_Options() {
    headless::Options o;
    o.Mouse = true;
    o.VgaDisplayQueries = false;
    return o;
  }
  static PtyOptions Size() {
    PtyOptions o;
    o.Rows = GetParam();
    return o;
  }
  // Waits until the terminal's rows show the session's rows top + 1 .. top + rows.
  bool Shows(int top) {
    int rows = GetParam();
    auto diff = [&] { return Differences(app_, session_, top + 1, top + rows, top); };
    bool same = app_.WaitFor([&] { return diff().empty(); }, 10000);
    if (!same)
      ADD_FAILURE() << "view from row " << top + 1 << " differs at " << diff() << "\n"
                    << app_.Screen() << session_.ScreenDump();
    return same;
  }
  void Click(int column0, int row0, int top) {
    app_.MouseMove(column0, row0 - top);  // the terminal's cell of that screen cell
    session_.MoveMouseToCell(column0, row0);
    session_.Advance(200);
    ASSERT_TRUE(Shows(top));
    app_.MouseButton(1, true);
    app_.MouseButton(1, false);
    session_.Click(pc::kLeftButton);
  }

  headless::Session session_;
  PtyTerminal app_;
};

TEST_P(ShortTerminal, ShowsTheTitleTheMenuAndAFormAndClicksThroughTheView) {
  const int rows = GetParam();
  session_.Advance(8000);
  ASSERT_TRUE(Shows(0)) << "the title: its art and the group's name and year in rows 2-23";
  app_.Pump(100);
  app_.Send(" ");
  session_.Key("Space");
  session_.Advance(3000);
  // The main menu has text on rows 11-24 and none on rows 1 and 25.
  const int menu_top = rows == 24 ? 0 : 1;
  ASSERT_TRUE(Shows(menu_top));
  app_.Send("\x1b[B");  // the highlight onto Apply
  session_.Key("Down");
  session_.Advance(500);
  ASSERT_TRUE(Shows(menu_top));
  EXPECT_EQ(session_.AttrAt(41, 14), 0x1E);
  // Apply, clicked where the terminal shows it.
  ASSERT_NO_FATAL_FAILURE(Click(40, 13, menu_top));
  ASSERT_TRUE(session_.WaitForText("ANSi Artist", 13, 2));
  session_.Advance(2000);
  // The position menu: its first row has no text, its last (the group's tag) the least.
  ASSERT_TRUE(Shows(1));
  ASSERT_NO_FATAL_FAILURE(Click(15, 7, 1));  // Coder
  ASSERT_TRUE(session_.WaitForText("Coder", 7, 11));
  ASSERT_TRUE(session_.WaitForText("Handle:", 4, 14));
  session_.Advance(1000);
  EXPECT_TRUE(Shows(0)) << "the form, its notice at the top and its first field";
}

INSTANTIATE_TEST_SUITE_P(Rows, ShortTerminal, testing::Values(24, 23),
                         [](const testing::TestParamInfo<int>& info) {
                           return "80x" + std::to_string(info.param);
                         });

// Below 20 rows the notice says what is needed; keys and clicks typed at it are dropped, not
// acted on blind.
TEST_F(Veqapp, TooFewRowsShowTheNoticeAndKeysDoNothing) {
  session_.Advance(8000);
  ASSERT_TRUE(Shows());  // the title waits for a key
  app_.Resize(80, 19);
  ASSERT_TRUE(app_.WaitFor(
      [&] { return app_.Screen().find("VeQ needs at least 80 \u00d7 20.") != std::string::npos; },
      5000))
      << app_.Screen();
  app_.Send(" ");
  app_.Send("\r");
  app_.MouseMove(40, 10);
  app_.MouseButton(1, true);
  app_.MouseButton(1, false);
  app_.Pump(1500);
  app_.Resize(80, 25);
  session_.Advance(1500);
  EXPECT_TRUE(Shows()) << "still the title page";
  app_.Send(" ");  // a key now is taken
  session_.Key("Space");
  session_.Advance(3000);
  EXPECT_TRUE(Shows());
}

}  // namespace
}  // namespace terminal_test
