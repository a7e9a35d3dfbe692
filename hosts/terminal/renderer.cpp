#include "hosts/terminal/renderer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/cp437.h"
#include "platform/display.h"

namespace terminal {
namespace {

struct Glyph {
  uint8_t Length;
  char Bytes[4];
};

// UTF-8 of every code page 437 glyph, and the byte a code page 437 terminal is sent for it.
struct GlyphTable {
  Glyph Codes[256];
  Glyph Cp437[256];
  GlyphTable() {
    for (int i = 0; i < 256; ++i) {
      Glyph& g = Codes[i];
      g.Length = static_cast<uint8_t>(pc::EncodeUtf8(pc::kCp437ToUnicode[i], g.Bytes));
      Cp437[i] = {1, {static_cast<char>(pc::Cp437Byte(static_cast<uint8_t>(i)))}};
    }
  }
};

const GlyphTable& Glyphs() {
  static const GlyphTable table;
  return table;
}

const Glyph& GlyphOf(uint8_t code, bool cp437) {
  return cp437 ? Glyphs().Cp437[code] : Glyphs().Codes[code];
}

// Glyphs that show no foreground pixel: their foreground colour and blinking do not matter.
bool Blank(uint8_t glyph) {
  return glyph == 0x00 || glyph == 0x20 || glyph == 0xFF;
}

// The decimal digits of n (not negative) at out, most significant first; returns their number.
int WriteNumber(int n, char* out) {
  char digits[12];
  int len = 0;
  do {
    digits[len++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0);
  for (int i = 0; i < len; ++i) out[i] = digits[len - 1 - i];
  return len;
}

void AppendNumber(int n, std::string& out) {
  char digits[12];
  out.append(digits, static_cast<size_t>(WriteNumber(n, digits)));
}

// The terminal's colour number (red, green, blue order) of a PC colour (blue, green, red).
int AnsiColour(int pc_colour) {
  return (pc_colour & 8) | (pc_colour & 2) | ((pc_colour & 1) << 2) | ((pc_colour & 4) >> 2);
}

constexpr char kHex[] = "0123456789abcdef";

// rr, gg and bb of a colour in hex, with the separator between them.
void AppendHex(uint32_t rgb, const char* separator, std::string& out) {
  for (int shift : {16, 8, 0}) {
    if (shift != 16) out += separator;
    out.push_back(kHex[(rgb >> (shift + 4)) & 15]);
    out.push_back(kHex[(rgb >> shift) & 15]);
  }
}

int NumberLength(int n) {
  int len = 1;
  while (n >= 10) n /= 10, ++len;
  return len;
}

}  // namespace

void CaptureFrame(Frame& frame) {
  const pc::Display d = pc::CurrentDisplay();
  std::memcpy(frame.Text, d.Text, sizeof frame.Text);
  std::memcpy(frame.Colours, d.Colours, sizeof frame.Colours);
  frame.CursorColumn = d.Cursor.Column;
  frame.CursorRow = d.Cursor.Row;
  frame.CursorStart = d.Cursor.StartLine;
  frame.CursorEnd = d.Cursor.EndLine;
}

CursorKind CursorKindOf(const Frame& frame) {
  if (!pc::CursorShapeShown(frame.CursorStart, frame.CursorEnd)) return CursorKind::Hidden;
  int start = frame.CursorStart & 0x1F, end = frame.CursorEnd & 0x1F;
  if (frame.CursorColumn >= kScreenColumns || frame.CursorRow >= kScreenRows)
    return CursorKind::Hidden;
  return end - start + 1 <= 2 ? CursorKind::Underline : CursorKind::Block;
}

int Nearest256(uint32_t rgb) {
  int c[3] = {static_cast<int>(rgb >> 16) & 255, static_cast<int>(rgb >> 8) & 255,
              static_cast<int>(rgb) & 255};
  static constexpr int kLevels[6] = {0, 95, 135, 175, 215, 255};
  int cube[3], cube_distance = 0;
  for (int i = 0; i < 3; ++i) {
    int best = 0;
    for (int l = 1; l < 6; ++l)
      if (std::abs(kLevels[l] - c[i]) < std::abs(kLevels[best] - c[i])) best = l;
    cube[i] = best;
    int d = kLevels[best] - c[i];
    cube_distance += d * d;
  }
  int average = (c[0] + c[1] + c[2]) / 3;
  int grey = average < 8 ? 0 : average > 238 ? 23 : (average - 8 + 5) / 10;
  if (grey > 23) grey = 23;
  int grey_value = 8 + 10 * grey, grey_distance = 0;
  for (int v : c) grey_distance += (v - grey_value) * (v - grey_value);
  if (grey_distance < cube_distance) return 232 + grey;
  return 16 + 36 * cube[0] + 6 * cube[1] + cube[2];
}

int Nearest16(uint32_t rgb) {
  static constexpr uint32_t kVga[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                        0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                        0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  int best = 0, best_distance = -1;
  for (int i = 0; i < 16; ++i) {
    int distance = 0;
    for (int shift : {16, 8, 0}) {
      int d = static_cast<int>((rgb >> shift) & 255) - static_cast<int>((kVga[i] >> shift) & 255);
      distance += d * d;
    }
    if (best_distance < 0 || distance < best_distance) {
      best = i;
      best_distance = distance;
    }
  }
  return best;
}

Renderer::Renderer() {
  Glyphs();
  std::memset(shown_, 0, sizeof shown_);
}

void Renderer::Configure(const Capabilities& caps) {
  caps_ = caps;
  Invalidate();
}

void Renderer::Resize(int columns, int rows) {
  columns_ = std::clamp(columns, 1, kMostColumns);
  rows_ = std::clamp(rows, 1, kMostRows);
  Invalidate();
}

void Renderer::Invalidate() {
  full_ = true;
  margin_known_ = false;
  message_shown_ = false;
  cursor_known_ = visible_known_ = kind_known_ = false;
  palette_known_ = false;
  cursor_colour_known_ = false;
  pen_.Valid = false;
  for (Shown& s : shown_) s.Valid = false;
}

// The bytes of a cursor move: the shortest of a move right or left on the same row, carriage
// return, or a full position. Kept apart from the output so that its cost can be weighed first.
Renderer::Move Renderer::MoveBytes(int column, int row) const {
  Move m{};
  auto put = [&m](char c) { m.Bytes[m.Length++] = c; };
  auto number = [&m](int n) { m.Length += WriteNumber(n, m.Bytes + m.Length); };
  if (cursor_known_ && row == cursor_y_) {
    if (column == cursor_x_) return m;
    if (column == 0) {
      put('\r');
      return m;
    }
    if (column == cursor_x_ - 1) {  // a backspace
      put('\b');
      return m;
    }
    int distance = column > cursor_x_ ? column - cursor_x_ : cursor_x_ - column;
    if (NumberLength(distance) + 3 <= NumberLength(row + 1) + NumberLength(column + 1) + 4) {
      put('\x1b');
      put('[');
      if (distance > 1) number(distance);
      put(column > cursor_x_ ? 'C' : 'D');
      return m;
    }
  }
  put('\x1b');
  put('[');
  if (row > 0 || column > 0) number(row + 1);
  if (column > 0) {
    put(';');
    number(column + 1);
  }
  put('H');
  return m;
}

void Renderer::AppendMove(int column, int row, std::string& out) const {
  Move m = MoveBytes(column, row);
  out.append(m.Bytes, static_cast<size_t>(m.Length));
}

int Renderer::MoveCost(int column, int row) const {
  return MoveBytes(column, row).Length;
}

void Renderer::MoveTo(int column, int row, std::string& out) {
  AppendMove(column, row, out);
  cursor_known_ = true;
  cursor_x_ = column;
  cursor_y_ = row;
}

void Renderer::AppendColour(uint32_t code, bool background, std::string& out) const {
  switch (caps_.Palette ? ColourDepth::Ansi16 : caps_.Colours) {
    case ColourDepth::Direct:
      out += background ? "48;2;" : "38;2;";
      AppendNumber(static_cast<int>(code >> 16), out);
      out.push_back(';');
      AppendNumber(static_cast<int>((code >> 8) & 255), out);
      out.push_back(';');
      AppendNumber(static_cast<int>(code & 255), out);
      return;
    case ColourDepth::Palette256:
      out += background ? "48;5;" : "38;5;";
      AppendNumber(static_cast<int>(code), out);
      return;
    case ColourDepth::Ansi16: {
      int ansi = AnsiColour(static_cast<int>(code & 15));
      // The Linux console takes 90..97 as bold with 30..37, and 30..37 leave the bold on: there
      // the intensity is set with each foreground.
      if (LinuxConsole() && !background) out += ansi & 8 ? "1;" : "22;";
      bool bright = (ansi & 8) && !LinuxConsole();
      AppendNumber((background ? 40 : 30) + (bright ? 60 : 0) + (ansi & 7), out);
      return;
    }
  }
}

void Renderer::SetPen(uint32_t fg, uint32_t bg, bool blink, bool blank, std::string& out) {
  if (blank && pen_.Valid) {  // a blank keeps whatever foreground is set
    fg = pen_.Fg;
    blink = pen_.Blink;
  }
  bool set_fg = !pen_.Valid || pen_.Fg != fg;
  bool set_bg = !pen_.Valid || pen_.Bg != bg;
  bool set_blink = pen_.Valid ? pen_.Blink != blink : blink;
  if (!set_fg && !set_bg && !set_blink) return;
  out += "\x1b[";
  bool first = true;
  auto separate = [&] {
    if (!first) out.push_back(';');
    first = false;
  };
  if (set_fg) {
    separate();
    AppendColour(fg, false, out);
  }
  if (set_bg) {
    separate();
    AppendColour(bg, true, out);
  }
  if (set_blink) {
    separate();
    out += blink ? "5" : "25";
  }
  out.push_back('m');
  pen_ = {fg, bg, blink, true};
}

void Renderer::WriteCell(int index, uint8_t glyph, uint32_t fg, uint32_t bg, bool blink,
                         std::string& out) {
  SetPen(fg, bg, blink, Blank(glyph), out);
  const Glyph& g = GlyphOf(glyph, caps_.Cp437);
  out.append(g.Bytes, g.Length);
  shown_[index] = {glyph, pen_.Blink, true, pen_.Fg, pen_.Bg};
  ++cursor_x_;
  // At the terminal's last column the cursor waits to wrap: its place is no longer sure.
  if (cursor_x_ >= columns_) cursor_known_ = false;
}

void Renderer::RenderMessage(std::string& out) {
  if (message_shown_) return;
  message_shown_ = true;
  full_ = true;
  for (Shown& s : shown_) s.Valid = false;
  pen_.Valid = false;
  cursor_known_ = false;
  out += "\x1b[0m\x1b[2J\x1b[?25l";
  visible_known_ = true;
  visible_ = false;
  char lines[3][64];
  std::snprintf(lines[0], sizeof lines[0], "This terminal is too small: %d \u00d7 %d.", columns_,
                rows_);
  std::snprintf(lines[1], sizeof lines[1], "VeQ needs at least %d \u00d7 %d.", kScreenColumns,
                kMinimumRows);
  std::snprintf(lines[2], sizeof lines[2], "Please make it larger.");
  int count = rows_ >= 3 ? 3 : rows_ < 1 ? 1 : rows_;
  int top = (rows_ - count) / 2;
  for (int i = 0; i < count; ++i) {
    // Characters, not bytes, count for the width (the multiplication sign is two bytes).
    int bytes = static_cast<int>(std::strlen(lines[i]));
    int width = 0;
    int cut = 0;
    for (int b = 0; b < bytes; ++b) {
      if ((lines[i][b] & 0xC0) == 0x80) continue;
      if (width == columns_) break;
      ++width;
      cut = b + 1;
      while (cut < bytes && (lines[i][cut] & 0xC0) == 0x80) ++cut;
    }
    int left = (columns_ - width) / 2;
    out += "\x1b[";
    AppendNumber(top + i + 1, out);
    out.push_back(';');
    AppendNumber(left + 1, out);
    out.push_back('H');
    out.append(lines[i], static_cast<size_t>(cut));
  }
}

// The margins are erased in the pen's background (terminals erase in the current background, as
// xterm does), never written as spaces: a few sequences a row of the screen whatever the
// terminal's size.
void Renderer::Margins(uint32_t colour, std::string& out) {
  if (columns_ == kScreenColumns && rows_ <= kScreenRows) return;  // the screen fills it all
  const bool all = !margin_known_ || margin_colour_ != colour;
  const int left = OriginColumn(), right = left + kScreenColumns;
  // The terminal rows of the screen's view.
  const int first = rows_ >= kScreenRows ? OriginRow() : 0, count = ViewRows();
  auto erase = [&](int column, int row, const char* sequence) {
    SetPen(colour, colour, false, true, out);
    MoveTo(column, row, out);
    out += sequence;
  };
  // Every row above (the last of them whole, however wide the terminal is beyond the size taken)
  // and every row below.
  if (all && first > 0) erase(0, first - 1, "\x1b[1J\x1b[2K");
  if (all && first + count < rows_) erase(0, first + count, "\x1b[J");
  for (int i = 0; i < count; ++i) {
    if (!all && margin_drawn_[i]) continue;
    if (left > 0) erase(left - 1, first + i, "\x1b[1K");      // the row's start
    if (right < columns_) erase(right, first + i, "\x1b[K");  // the row's end
    margin_drawn_[i] = true;
  }
  margin_known_ = true;
  margin_colour_ = colour;
}

void Renderer::Scroll(int top, std::string& out) {
  int distance = top - top_, rows = ViewRows();
  int count = distance < 0 ? -distance : distance;
  // The rows that leave the view are no longer on the terminal.
  for (int row = top_; row < top_ + rows; ++row) {
    if (row >= top && row < top + rows && count < rows &&
        caps_.Cursor != CursorDialect::LinuxConsole)
      continue;
    for (int column = 0; column < kScreenColumns; ++column)
      shown_[row * kScreenColumns + column].Valid = false;
  }
  if (count < rows && caps_.Cursor != CursorDialect::LinuxConsole) {
    // SU / SD move the whole terminal's rows; what comes in is blank (the Linux console has
    // neither, and redraws instead).
    out += "\x1b[";
    if (count > 1) AppendNumber(count, out);
    out.push_back(distance > 0 ? 'S' : 'T');
    int from = distance > 0 ? rows - count : 0;
    for (int y = from; y < from + count; ++y) margin_drawn_[y] = false;
  }
  top_ = top;
}

void Renderer::SetPalette(const Frame& frame, std::string& out) {
  for (int i = 0; i < 16; ++i) {
    uint32_t rgb = frame.Colours[i] & 0xFFFFFF;
    if (palette_known_ && palette_[i] == rgb) continue;
    palette_[i] = rgb;
    if (LinuxConsole()) {  // ESC ] P, the entry as one hex digit, rrggbb
      out += "\x1b]P";
      out.push_back(kHex[AnsiColour(i)]);
      AppendHex(rgb, "", out);
      continue;
    }
    // One entry a sequence: terminals that take several pairs in one differ in how many.
    out += "\x1b]4;";
    AppendNumber(AnsiColour(i), out);
    out += ";rgb:";
    AppendHex(rgb, "/", out);
    out += "\x1b\\";
  }
  palette_known_ = true;
}

// The PC draws the cursor in its cell's foreground colour; terminals draw it in a colour of
// their own (xterm's default is black), which may not show on the cell at all.
void Renderer::CursorColourOf(const Frame& frame, std::string& out) {
  int index = frame.CursorRow * kScreenColumns + frame.CursorColumn;
  uint32_t rgb = frame.Colours[frame.Text[index * 2 + 1] & 15] & 0xFFFFFF;
  if (cursor_colour_known_ && cursor_colour_ == rgb) return;
  out += "\x1b]12;rgb:";
  AppendHex(rgb, "/", out);
  out += "\x1b\\";
  cursor_colour_known_ = true;
  cursor_colour_ = rgb;
}

void Renderer::Cursor(const Frame& frame, std::string& out) {
  CursorKind kind = CursorKindOf(frame);
  // A cursor on a row the view does not show is not shown.
  if (frame.CursorRow < top_ || frame.CursorRow >= top_ + ViewRows()) kind = CursorKind::Hidden;
  if (kind == CursorKind::Hidden) {
    if (!visible_known_ || visible_) out += "\x1b[?25l";
    visible_known_ = true;
    visible_ = false;
    return;
  }
  MoveTo(OriginColumn() + frame.CursorColumn, OriginRow() + frame.CursorRow, out);
  if (caps_.CursorColour) CursorColourOf(frame, out);
  if (!kind_known_ || kind_ != kind) {
    bool underline = kind == CursorKind::Underline;
    if (caps_.Cursor == CursorDialect::LinuxConsole)
      out += underline ? "\x1b[?2c" : "\x1b[?4c";
    else
      out += underline ? "\x1b[3 q" : "\x1b[1 q";  // blinking, as on the PC
    kind_known_ = true;
    kind_ = kind;
  }
  if (!visible_known_ || !visible_) out += "\x1b[?25h";
  visible_known_ = true;
  visible_ = true;
}

void Renderer::MapColours(const Frame& frame, uint32_t colours[16]) const {
  for (int i = 0; i < 16; ++i) {
    uint32_t rgb = frame.Colours[i] & 0xFFFFFF;
    colours[i] = caps_.Palette                              ? static_cast<uint32_t>(i)
                 : caps_.Colours == ColourDepth::Direct     ? rgb
                 : caps_.Colours == ColourDepth::Palette256 ? static_cast<uint32_t>(Nearest256(rgb))
                                                            : static_cast<uint32_t>(Nearest16(rgb));
  }
}

int Renderer::FindChanges(const Frame& frame, const uint32_t colours[16]) {
  int count = 0;
  for (int index = top_ * kScreenColumns; index < (top_ + ViewRows()) * kScreenColumns; ++index) {
    uint8_t glyph = frame.Text[index * 2], attr = frame.Text[index * 2 + 1];
    uint32_t fg = colours[attr & 15], bg = colours[(attr >> 4) & 7];
    bool blink = attr & 0x80;
    const Shown& s = shown_[index];
    if (s.Valid && s.Glyph == glyph && s.Bg == bg &&
        (Blank(glyph) || (s.Fg == fg && s.Blink == blink)))
      continue;
    changed_[count++] = index;
  }
  return count;
}

bool Renderer::QuietChange(int count) const {
  if (count == 0) return true;
  int first = changed_[0], last = changed_[count - 1];
  if (last - first != count - 1 || first / kScreenColumns != last / kScreenColumns) return false;
  // From the cursor, or from the cell left of it (a backspace).
  int x = OriginColumn() + first % kScreenColumns;
  return cursor_known_ && cursor_y_ == OriginRow() + first / kScreenColumns &&
         (cursor_x_ == x || cursor_x_ == x + 1);
}

bool Renderer::Bridge(int index, int x, int y, std::string& out) {
  // A short run of unchanged cells between the cursor and this cell may cost less to write
  // again than a move, when they need no change of colours.
  if (!cursor_known_ || cursor_y_ != y || cursor_x_ >= x || x - cursor_x_ > 8 || !pen_.Valid)
    return false;
  int cost = 0;
  for (int gx = cursor_x_; gx < x; ++gx) {
    const Shown& g = shown_[index - (x - gx)];
    if (!g.Valid || g.Bg != pen_.Bg ||
        !(Blank(g.Glyph) || (g.Fg == pen_.Fg && g.Blink == pen_.Blink)))
      return false;
    cost += GlyphOf(g.Glyph, caps_.Cp437).Length;
  }
  if (cost > MoveCost(x, y)) return false;
  for (int gx = cursor_x_; gx < x; ++gx) {
    int gi = index - (x - gx);
    const Shown g = shown_[gi];
    WriteCell(gi, g.Glyph, g.Fg, g.Bg, g.Blink, out);
  }
  return true;
}

void Renderer::DrawChanges(const Frame& frame, const uint32_t colours[16], int count,
                           std::string& out) {
  int origin_x = OriginColumn(), origin_y = OriginRow();
  for (int k = 0; k < count; ++k) {
    int index = changed_[k];
    uint8_t glyph = frame.Text[index * 2], attr = frame.Text[index * 2 + 1];
    int x = origin_x + index % kScreenColumns, y = origin_y + index / kScreenColumns;
    if (!Bridge(index, x, y, out)) MoveTo(x, y, out);
    WriteCell(index, glyph, colours[attr & 15], colours[(attr >> 4) & 7], attr & 0x80, out);
  }
}

bool Renderer::DrawScreen(const Frame& frame, std::string& out) {
  int top = view_.Top(ViewRows());
  bool quiet = true;
  if (full_) {
    out += "\x1b[0m\x1b[2J";
    full_ = false;
    pen_.Valid = false;
    cursor_known_ = false;
    top_ = top;
    quiet = false;
  } else if (top != top_) {
    Scroll(top, out);
    quiet = false;
  }
  size_t before_palette = out.size();
  if (caps_.Palette) SetPalette(frame, out);
  quiet &= out.size() == before_palette;  // 16 colours that change together
  uint32_t colours[16];
  MapColours(frame, colours);
  // While the cursor shows, drawing would drag it across the screen: hide it meanwhile where the
  // terminal does not hold the picture back until the frame is complete, unless the change is
  // quiet.
  bool shown = visible_known_ && visible_;
  size_t hide_at = out.size();
  Margins(colours[0], out);
  quiet &= out.size() == hide_at;
  int count = FindChanges(frame, colours);
  quiet &= QuietChange(count);
  DrawChanges(frame, colours, count, out);
  if (shown && !quiet && !caps_.SynchronizedUpdate && out.size() != hide_at) {
    out.insert(hide_at, "\x1b[?25l");
    visible_ = false;
  }
  Cursor(frame, out);
  return quiet;
}

void Renderer::Render(const Frame& frame, std::string& out) {
  size_t start = out.size();
  bool black = true;
  for (uint32_t c : frame.Colours) black &= (c & 0xFFFFFF) == 0;
  view_.Follow(frame.Text, CursorKindOf(frame) == CursorKind::Hidden ? -1 : frame.CursorRow, black);

  bool quiet = false;
  if (TooSmall())
    RenderMessage(out);
  else
    quiet = DrawScreen(frame, out);
  // The terminal holds the picture back until it is complete, where it can; a quiet change is
  // written as it comes.
  if (out.size() != start && caps_.SynchronizedUpdate && !quiet) {
    out.insert(start, "\x1b[?2026h");
    out += "\x1b[?2026l";
  }
}

}  // namespace terminal
