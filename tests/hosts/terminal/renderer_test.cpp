#include "hosts/terminal/renderer.h"

#include <gtest/gtest.h>
#include <vterm.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/cp437.h"

namespace terminal {
namespace {

// The standard VGA colours of the 16 attribute colours.
constexpr uint32_t kVga[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                               0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                               0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

Frame MakeFrame(uint8_t glyph, uint8_t attr) {
  Frame f{};
  for (int i = 0; i < 2000; ++i) {
    f.Text[i * 2] = glyph;
    f.Text[i * 2 + 1] = attr;
  }
  std::memcpy(f.Colours, kVga, sizeof kVga);
  f.CursorStart = 14;  // hidden
  f.CursorEnd = 0;
  return f;
}

void Put(Frame& f, int column, int row, uint8_t glyph, uint8_t attr) {
  f.Text[(row * 80 + column) * 2] = glyph;
  f.Text[(row * 80 + column) * 2 + 1] = attr;
}

// A terminal emulator that the renderer's output is played into.
class Emulator {
 public:
  Emulator(int columns, int rows) : vt_(vterm_new(rows, columns)), rows_(rows) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_reset(screen_, 1);
  }
  ~Emulator() { vterm_free(vt_); }
  void Play(const std::string& bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }
  void Resize(int columns, int rows) {
    vterm_set_size(vt_, rows, columns);
    rows_ = rows;
  }
  VTermScreen* Screen() const { return screen_; }
  VTermScreenCell Cell(int column, int row) const {
    VTermScreenCell c{};
    vterm_screen_get_cell(screen_, VTermPos{row, column}, &c);
    vterm_screen_convert_color_to_rgb(screen_, &c.fg);
    vterm_screen_convert_color_to_rgb(screen_, &c.bg);
    return c;
  }
  static uint32_t Rgb(const VTermColor& c) {
    return (uint32_t{c.rgb.red} << 16) | (uint32_t{c.rgb.green} << 8) | c.rgb.blue;
  }
  // Every cell of the frame as the emulator shows it, at this origin (rows the emulator does not
  // have are left out: a view shows only some); "" when equal.
  std::string Differences(const Frame& f, int origin_x = 0, int origin_y = 0) const {
    std::string all;
    for (int i = 0; i < 2000; ++i) {
      int column = i % 80, row = i / 80;
      if (origin_y + row < 0 || origin_y + row >= rows_) continue;
      uint8_t glyph = f.Text[i * 2], attr = f.Text[i * 2 + 1];
      VTermScreenCell c = Cell(origin_x + column, origin_y + row);
      char32_t shown = c.chars[0] ? c.chars[0] : U' ';
      bool blank = glyph == 0 || glyph == 0x20 || glyph == 0xFF;
      bool same = shown == pc::kCp437ToUnicode[glyph] && Rgb(c.bg) == f.Colours[(attr >> 4) & 7] &&
                  (blank || Rgb(c.fg) == f.Colours[attr & 15]);
      if (!same && all.size() < 400)
        all += "(" + std::to_string(column) + "," + std::to_string(row) + ") ";
    }
    return all;
  }

 private:
  VTerm* vt_;
  VTermScreen* screen_;
  int rows_;
};

class RendererTest : public testing::Test {
 protected:
  std::string Render(const Frame& f) {
    std::string out;
    renderer_.Render(f, out);
    emulator_.Play(out);
    return out;
  }
  Renderer renderer_;
  Emulator emulator_{80, 25};
};

TEST_F(RendererTest, FirstFrameDrawsEverythingAndTheEmulatorShowsIt) {
  Frame f = MakeFrame(0xB1, 0x1E);
  for (int i = 0; i < 256; ++i) Put(f, i % 80, i / 80, static_cast<uint8_t>(i), 0x4F);
  Put(f, 3, 10, 'x', 0x8A);  // blinking light green on black
  Render(f);
  EXPECT_EQ(emulator_.Differences(f), "");
  EXPECT_TRUE(emulator_.Cell(3, 10).attrs.blink);
  // Codes 0-31 and 127 are pictures, never control bytes.
  EXPECT_EQ(emulator_.Cell(1, 0).chars[0], 0x263Au);
  EXPECT_EQ(emulator_.Cell(13, 0).chars[0], 0x266Au);
  EXPECT_EQ(emulator_.Cell(47, 1).chars[0], 0x2302u);
}

TEST_F(RendererTest, UnchangedFrameWritesNothing) {
  Frame f = MakeFrame('a', 0x07);
  Render(f);
  EXPECT_EQ(Render(f), "");
}

TEST_F(RendererTest, OneChangedCellIsAMoveAndItsGlyph) {
  Frame f = MakeFrame('.', 0x07);
  Render(f);
  Put(f, 10, 5, 'X', 0x07);
  EXPECT_EQ(Render(f), "\x1b[6;11HX");
  Put(f, 11, 5, 'Y', 0x07);  // the cursor stands right after X
  EXPECT_EQ(Render(f), "Y");
  Put(f, 0, 7, 0xDB, 0x07);
  EXPECT_EQ(Render(f), "\x1b[8H\xe2\x96\x88");
}

TEST_F(RendererTest, AChangedColourSetsOnlyWhatChanged) {
  Frame f = MakeFrame('.', 0x07);
  Render(f);
  Put(f, 10, 5, '.', 0x0C);
  EXPECT_EQ(Render(f), "\x1b[6;11H\x1b[38;2;255;85;85m.");
  Put(f, 20, 5, '.', 0x1C);
  EXPECT_EQ(Render(f), "\x1b[9C\x1b[48;2;0;0;170m.");
  EXPECT_EQ(emulator_.Differences(f), "");
}

TEST_F(RendererTest, ShortGapsAreBridgedWithTheirOwnGlyphs) {
  Frame f = MakeFrame('.', 0x07);
  Render(f);
  Put(f, 10, 5, 'A', 0x07);
  Put(f, 12, 5, 'B', 0x07);
  // Writing the one unchanged cell between costs less than a move over it.
  EXPECT_EQ(Render(f), "\x1b[6;11HA.B");
}

TEST_F(RendererTest, BlankCellsIgnoreTheirForeground) {
  Frame f = MakeFrame(' ', 0x07);
  Render(f);
  for (int i = 0; i < 2000; ++i) f.Text[i * 2 + 1] = 0x0E;  // only the foreground changes
  EXPECT_EQ(Render(f), "");
  f.Colours[0] = 0x010101;  // the background changes: every cell again
  EXPECT_NE(Render(f), "");
  EXPECT_EQ(emulator_.Differences(f), "");
}

TEST_F(RendererTest, HighlightChangeStaysNearTheSmallestOutput) {
  // A menu: a patterned image with a 25-cell bar on row 13, which moves to row 14.
  Frame menu = MakeFrame(0xB0, 0x01);
  for (int c = 0; c < 80; ++c)
    for (int r = 10; r < 18; ++r) Put(menu, c, r, static_cast<uint8_t>('a' + (c + r) % 26), 0x03);
  Frame before = menu, after = menu;
  for (int c = 27; c < 52; ++c) {
    Put(before, c, 12, 'A', 0x1E);
    Put(after, c, 13, 'A', 0x1E);
  }
  Render(before);
  std::string out = Render(after);
  EXPECT_EQ(emulator_.Differences(after), "");
  // Smallest: per bar a move (8 bytes), one colour change of both colours and 25 glyphs.
  size_t colours = std::string("\x1b[38;2;0;170;170;48;2;0;0;0m").size();
  size_t smallest = 2 * (8 + colours + 25);
  EXPECT_LE(out.size(), 2 * smallest) << out;
}

TEST_F(RendererTest, ResizeRepaintsCentred) {
  Frame f = MakeFrame('z', 0x2F);
  Render(f);
  renderer_.Resize(100, 31);
  emulator_.Resize(100, 31);
  EXPECT_EQ(renderer_.OriginColumn(), 10);
  EXPECT_EQ(renderer_.OriginRow(), 3);
  std::string out = Render(f);
  EXPECT_NE(out.find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(emulator_.Differences(f, 10, 3), "");
  // Around the screen: blank, in the VGA's black (colour 0), not the terminal's own background.
  auto margin = [&](int column, int row) {
    VTermScreenCell c{};
    vterm_screen_get_cell(emulator_.Screen(), VTermPos{row, column}, &c);
    bool blank = c.chars[0] == 0 || c.chars[0] == U' ';
    return blank && !VTERM_COLOR_IS_DEFAULT_BG(&c.bg);
  };
  for (auto [column, row] : {std::pair{9, 3}, {10, 2}, {0, 0}, {99, 30}, {90, 27}, {5, 15}})
    EXPECT_TRUE(margin(column, row)) << column << "," << row;
  EXPECT_EQ(Emulator::Rgb(emulator_.Cell(9, 3).bg), 0x000000u);
  // They fade with it: another colour 0 paints them again, and nothing else.
  f.Colours[0] = 0x202020;
  out = Render(f);
  EXPECT_EQ(Emulator::Rgb(emulator_.Cell(0, 0).bg), 0x202020u);
  EXPECT_EQ(Emulator::Rgb(emulator_.Cell(95, 10).bg), 0x202020u);
  EXPECT_EQ(emulator_.Differences(f, 10, 3), "");
  EXPECT_EQ(out.find('z'), std::string::npos) << "the screen's own cells stay";
}

TEST_F(RendererTest, ShortTerminalShowsAViewThatScrollsToWrittenRows) {
  Frame page = MakeFrame(0xB1, 0x01);
  for (int c = 0; c < 20; ++c) Put(page, c, 1, 'a' + c, 0x0F);  // words on row 2
  renderer_.Resize(80, 24);
  emulator_.Resize(80, 24);
  Render(page);
  ASSERT_EQ(renderer_.ViewTop(), 0);
  EXPECT_EQ(emulator_.Differences(page, 0, 0), "");
  EXPECT_EQ(renderer_.OriginRow(), 0);

  Frame message = page;  // a message on row 25 comes into view by one row of scrolling
  for (int c = 10; c < 40; ++c) Put(message, c, 24, 'M', 0x4E);
  std::string out = Render(message);
  EXPECT_EQ(renderer_.ViewTop(), 1);
  EXPECT_EQ(renderer_.OriginRow(), -1);
  EXPECT_EQ(emulator_.Differences(message, 0, -1), "");
  EXPECT_NE(out.find("[S"), std::string::npos) << out;
  EXPECT_LT(out.size(), 2u * 80 * 3) << "the two rows that change, not the whole view";

  out = Render(page);  // gone again: the view goes back
  EXPECT_EQ(renderer_.ViewTop(), 0);
  EXPECT_EQ(emulator_.Differences(page, 0, 0), "");
  EXPECT_NE(out.find("[T"), std::string::npos) << out;
  EXPECT_LT(out.size(), 2u * 80 * 3);
}

// A wide terminal of 24 rows (tmux's status line in a wide window): the view stands centred,
// black on both sides, and the margins stay black on every row as the view scrolls and fade with
// colour 0.
TEST_F(RendererTest, AWideShortTerminalShowsTheViewBetweenBlackMargins) {
  Frame page = MakeFrame(0xB1, 0x01);
  for (int c = 0; c < 20; ++c) Put(page, c, 1, 'a' + c, 0x0F);  // words on row 2
  renderer_.Resize(120, 24);
  emulator_.Resize(120, 24);
  auto margins = [&](uint32_t colour) {
    std::string wrong;
    for (int row = 0; row < 24; ++row)
      for (int column : {0, 19, 100, 119}) {
        VTermScreenCell c = emulator_.Cell(column, row);
        bool blank = c.chars[0] == 0 || c.chars[0] == U' ';
        if (!blank || VTERM_COLOR_IS_DEFAULT_BG(&c.bg) || Emulator::Rgb(c.bg) != colour)
          wrong += "(" + std::to_string(column) + "," + std::to_string(row) + ") ";
      }
    return wrong;
  };
  Render(page);
  EXPECT_EQ(renderer_.OriginColumn(), 20);
  EXPECT_EQ(renderer_.OriginRow(), 0);
  EXPECT_EQ(emulator_.Differences(page, 20, 0), "");
  EXPECT_EQ(margins(0x000000), "");

  // Row 25 written: one row of scrolling, the margins with it. The message ends the row, so
  // that the terminal's pen is red when the view scrolls back: the row that comes in then is
  // red on a terminal that fills with its pen's colour, and must be made black again.
  Frame message = page;
  for (int c = 50; c < 80; ++c) Put(message, c, 24, 'M', 0x4E);
  Render(message);
  ASSERT_EQ(renderer_.ViewTop(), 1);
  EXPECT_EQ(renderer_.OriginRow(), -1) << "the mouse's rows map through the view";
  EXPECT_EQ(emulator_.Differences(message, 20, -1), "");
  EXPECT_EQ(margins(0x000000), "");

  Render(page);  // the message gone: the view goes back, the row that comes in black too
  ASSERT_EQ(renderer_.ViewTop(), 0);
  EXPECT_EQ(emulator_.Differences(page, 20, 0), "");
  EXPECT_EQ(margins(0x000000), "");

  Frame faded = page;  // colour 0 lighter: the margins in the new colour
  faded.Colours[0] = 0x202020;
  Render(faded);
  EXPECT_EQ(emulator_.Differences(faded, 20, 0), "");
  EXPECT_EQ(margins(0x202020), "");
}

TEST_F(RendererTest, TheCursorComesIntoViewUnlessNewerRowsNeedIt) {
  Frame f = MakeFrame(0xB1, 0x01);
  for (int c = 0; c < 30; ++c) Put(f, c, 24, 'w', 0x0F);  // words on row 25: the view is 6..25
  renderer_.Resize(80, 20);
  emulator_.Resize(80, 20);
  Render(f);
  ASSERT_EQ(renderer_.ViewTop(), 5);
  f.CursorStart = 6;
  f.CursorEnd = 7;
  f.CursorColumn = 3;
  f.CursorRow = 1;
  std::string out = Render(f);  // the cursor on row 2: the view scrolls up to it
  EXPECT_EQ(renderer_.ViewTop(), 1);
  EXPECT_EQ(emulator_.Differences(f, 0, -1), "");
  EXPECT_NE(out.find("\x1b[1;4H"), std::string::npos) << out;
  EXPECT_NE(out.find("\x1b[?25h"), std::string::npos) << out;
  for (int c = 0; c < 30; ++c) Put(f, c, 23, 'n', 0x0F);  // a newer row 24: the cursor leaves
  out = Render(f);
  EXPECT_EQ(renderer_.ViewTop(), 5) << "back to the page's own rows";
  EXPECT_EQ(emulator_.Differences(f, 0, -5), "");
  EXPECT_NE(out.find("\x1b[?25l"), std::string::npos) << out;
}

TEST_F(RendererTest, TooSmallShowsTheSizesUntilLargeEnough) {
  Frame f = MakeFrame('z', 0x2F);
  Render(f);
  renderer_.Resize(60, 20);
  emulator_.Resize(60, 20);
  std::string out = Render(f);
  EXPECT_NE(out.find("60 \u00d7 20"), std::string::npos);
  EXPECT_NE(out.find("80 \u00d7 20"), std::string::npos);
  EXPECT_EQ(out.find('z'), std::string::npos);
  Put(f, 0, 0, 'q', 0x07);
  EXPECT_EQ(Render(f), "");  // the message stays; the program goes on behind it
  renderer_.Resize(80, 25);
  emulator_.Resize(80, 25);
  Render(f);
  EXPECT_EQ(emulator_.Differences(f), "");
}

TEST_F(RendererTest, CursorShapesFollowTheBiosCursor) {
  Frame f = MakeFrame(' ', 0x07);
  f.CursorColumn = 4;
  f.CursorRow = 2;
  f.CursorStart = 6;
  f.CursorEnd = 7;
  std::string out = Render(f);
  EXPECT_NE(out.find("\x1b[3;5H\x1b[3 q\x1b[?25h"), std::string::npos) << out;
  f.CursorStart = 4;  // insert mode: the lower half, a block
  EXPECT_EQ(Render(f), "\x1b[1 q");
  f.CursorStart = 14;  // CursorOff
  f.CursorEnd = 0;
  EXPECT_EQ(Render(f), "\x1b[?25l");
  f.CursorStart = 0x26;  // bit 5: no cursor either
  f.CursorEnd = 7;
  EXPECT_EQ(Render(f), "");
  f.CursorStart = 6;
  f.CursorColumn = 9;
  EXPECT_EQ(Render(f), "\x1b[5C\x1b[3 q\x1b[?25h");  // five cells right: shorter than a position
}

TEST(RendererDialects, LinuxConsoleCursorSizes) {
  Renderer r;
  r.Configure({ColourDepth::Ansi16, CursorDialect::LinuxConsole, false});
  Frame f = MakeFrame(' ', 0x07);
  f.CursorStart = 6;
  f.CursorEnd = 7;
  std::string out;
  r.Render(f, out);
  EXPECT_NE(out.find("\x1b[?2c"), std::string::npos);
  f.CursorStart = 4;
  out.clear();
  r.Render(f, out);
  EXPECT_EQ(out, "\x1b[?4c");
}

TEST(RendererDialects, SixteenColoursAreTheNearestOfTheStandardColours) {
  Renderer r;
  r.Configure({ColourDepth::Ansi16, CursorDialect::Decscusr, false});
  Frame f = MakeFrame('a', 0x1E);  // yellow on blue
  std::string out;
  r.Render(f, out);
  EXPECT_NE(out.find("\x1b[93;44ma"), std::string::npos);
  Put(f, 0, 0, 'a', 0x46);  // brown on red
  out.clear();
  r.Render(f, out);
  EXPECT_EQ(out, "\x1b[H\x1b[33;41ma");
  // A fade changes the DAC: the cells take the nearest standard colour of each level.
  for (uint32_t& c : f.Colours) c = 0;
  out.clear();
  r.Render(f, out);
  EXPECT_NE(out.find("\x1b[30;40m"), std::string::npos) << out;
  EXPECT_EQ(out.find("93"), std::string::npos) << out;
  // A background whose DAC colour is nearest a bright one takes the bright background.
  f.Colours[1] = 0xFFFFFF;
  out.clear();
  r.Render(f, out);
  EXPECT_NE(out.find("107m"), std::string::npos) << out;
}

TEST(RendererDialects, SixteenColourFadesStepThroughTheLevels) {
  // White, light cyan and brown lowered as a fade lowers them, 63 steps to black.
  const struct {
    uint32_t Full;
    std::vector<int> Levels;  // the standard colours passed, in order
  } cases[] = {{0xFFFFFF, {15, 7, 8, 0}}, {0x55FFFF, {11, 3, 8, 0}}, {0xAA5500, {6, 4, 0}}};
  for (const auto& c : cases) {
    std::vector<int> seen;
    for (int step = 0; step <= 63; ++step) {
      uint32_t rgb = 0;
      for (int shift : {16, 8, 0}) {
        int six = static_cast<int>(((c.Full >> shift) & 255) * 63 / 255) - step;
        rgb |= static_cast<uint32_t>(std::max(six, 0) * 255 / 63) << shift;
      }
      int n = Nearest16(rgb);
      if (seen.empty() || seen.back() != n) seen.push_back(n);
    }
    EXPECT_EQ(seen, c.Levels) << std::hex << c.Full;
  }
}

TEST(RendererDialects, PaletteEntriesCarryTheDacColours) {
  Renderer r;
  r.Configure({ColourDepth::Palette256, CursorDialect::Decscusr, false, true});
  Frame f = MakeFrame('a', 0x1E);  // yellow on blue
  f.Colours[1] = 0x0A2814;
  std::string out;
  r.Render(f, out);
  // All 16 entries first, in the terminal's order of colours (PC blue 1 is its colour 4), then
  // the cells in the 16 colour numbers.
  EXPECT_TRUE(
      out.starts_with("\x1b[0m\x1b[2J\x1b]4;0;rgb:00/00/00\x1b\\\x1b]4;4;rgb:0a/28/14\x1b\\"))
      << out;
  EXPECT_NE(out.find("\x1b]4;14;rgb:55/ff/ff\x1b\\"), std::string::npos) << "PC light cyan 11";
  EXPECT_NE(out.find("\x1b[93;44ma"), std::string::npos) << out;
  EXPECT_EQ(out.find("8;5;"), std::string::npos) << out;
  // A fade step: the entries that change, and nothing else.
  f.Colours[14] = 0xF0F050;
  f.Colours[1] = 0x000099;
  out.clear();
  r.Render(f, out);
  EXPECT_EQ(out, "\x1b]4;4;rgb:00/00/99\x1b\\\x1b]4;11;rgb:f0/f0/50\x1b\\");
  out.clear();
  r.Render(f, out);
  EXPECT_EQ(out, "");
  // A terminal that shows something unknown gets all of them again.
  r.Invalidate();
  out.clear();
  r.Render(f, out);
  int entries = 0;
  for (size_t at = out.find("\x1b]4;"); at != std::string::npos; at = out.find("\x1b]4;", at + 1))
    ++entries;
  EXPECT_EQ(entries, 16);
}

TEST(RendererDialects, TwoHundredFiftySixColours) {
  EXPECT_EQ(Nearest256(0x000000), 16);
  EXPECT_EQ(Nearest256(0xFFFFFF), 231);
  EXPECT_EQ(Nearest256(0xAA0000), 124);
  EXPECT_EQ(Nearest256(0x555555), 240);
  EXPECT_EQ(Nearest256(0x5555FF), 63);
  Renderer r;
  r.Configure({ColourDepth::Palette256, CursorDialect::Decscusr, false});
  Frame f = MakeFrame('a', 0x4F);
  std::string out;
  r.Render(f, out);
  EXPECT_NE(out.find("\x1b[38;5;231;48;5;124ma"), std::string::npos);
}

TEST(RendererDialects, SynchronizedUpdateWrapsAFrame) {
  Renderer r;
  r.Configure({ColourDepth::Direct, CursorDialect::Decscusr, true});
  Frame f = MakeFrame('a', 0x07);
  std::string out;
  r.Render(f, out);
  out.clear();
  Put(f, 1, 0, 'b', 0x07);
  r.Render(f, out);
  EXPECT_EQ(out, "\x1b[?2026h\x1b[1;2Hb\x1b[?2026l");
  out.clear();
  r.Render(f, out);
  EXPECT_EQ(out, "");
}

// A letter typed in a field: the cell at the cursor changes and the cursor moves on by one. The
// letter is written where the terminal's cursor stands, which ends where the new cursor is:
// nothing else is needed, neither the cursor hidden meanwhile nor a held-back frame. Any other
// change hides the cursor while it is drawn (or holds the frame back).
TEST(RendererDialects, ALetterAtTheCursorIsWrittenAlone) {
  for (bool synchronized : {false, true}) {
    Renderer r;
    r.Configure({ColourDepth::Direct, CursorDialect::Decscusr, synchronized});
    Frame f = MakeFrame('_', 0x1F);
    f.CursorColumn = 10;
    f.CursorRow = 5;
    f.CursorStart = 14;  // an underline
    f.CursorEnd = 15;
    std::string out;
    r.Render(f, out);
    Put(f, 10, 5, 'W', 0x1F);
    f.CursorColumn = 11;
    out.clear();
    r.Render(f, out);
    EXPECT_EQ(out, "W") << synchronized;
    // Backspace: the letter goes, the cursor back, as a line editor does it.
    Put(f, 10, 5, '_', 0x1F);
    f.CursorColumn = 10;
    out.clear();
    r.Render(f, out);
    EXPECT_EQ(out, "\b_\b") << synchronized;
    // A cell away from the cursor.
    Put(f, 40, 20, 'x', 0x1F);
    out.clear();
    r.Render(f, out);
    EXPECT_EQ(out, synchronized ? "\x1b[?2026h\x1b[21;41Hx\x1b[6;11H\x1b[?2026l"
                                : "\x1b[?25l\x1b[21;41Hx\x1b[6;11H\x1b[?25h")
        << synchronized;
  }
}

}  // namespace
}  // namespace terminal
