// The real veqapp-window on a virtual X server, read back pixel by pixel: the title page is
// text memory drawn with the machine's font and DAC colours, a fade leaves the picture black,
// the glyph pointer shows its arrow, a held key keeps the PC's bound of 15 and beeps for the
// rest, the window keeps the VGA's shape, full screen covers the screen without a window
// manager, the program is quiet without a sound card, and each of the seven screens is written
// as a PNG for a person to look at.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "hosts/headless/headless.h"
#include "hosts/pixels/frame.h"
#include "platform/vga.h"
#include "screen/screen_images.h"
#include "tests/hosts/window/window_program.h"
#include "tests/hosts/window/x_input.h"

namespace {

using windowtest::FadeSpan;
using windowtest::Image;
using windowtest::Palette;
using windowtest::PaletteOf;
using windowtest::ParsePresents;
using windowtest::Presented;
using windowtest::ProgramOptions;
using windowtest::Snapshot;
using windowtest::SpanOf;
using windowtest::VirtualDisplay;
using windowtest::WindowProgram;

// The arrow's masks: a 0 in the first clears a dot to the outline, a 1 in the second sets it.
constexpr uint32_t kArrowAnd[16] = {
    0x3FFFFFFF, 0x1FFFFFFF, 0x0FFFFFFF, 0x07FFFFFF, 0x03FFFFFF, 0x01FFFFFF, 0x00FFFFFF, 0x007FFFFF,
    0x003FFFFF, 0x007FFFFF, 0x01FFFFFF, 0x10FFFFFF, 0xB0FFFFFF, 0xF87FFFFF, 0xF87FFFFF, 0xFCFFFFFF};
constexpr uint32_t kArrowOr[16] = {
    0x00000000, 0x40000000, 0x60000000, 0x70000000, 0x78000000, 0x7C000000, 0x7E000000, 0x7F000000,
    0x7F800000, 0x7F000000, 0x7C000000, 0x46000000, 0x06000000, 0x03000000, 0x03000000, 0x00000000};

// The DAC and font the machine starts with, from a machine of our own.
struct StartState {
  std::array<uint8_t, 768> Dac{};
  std::array<uint8_t, 256 * 32> Font{};
  StartState() {
    headless::VirtualHost host;
    pc::ResetMachine(host, {});
    std::copy_n(pc::DacColours(), 768, Dac.begin());
    std::copy_n(pc::FontPlane(), Font.size(), Font.begin());
  }
};
const StartState& MachineStart() {
  static const StartState state;
  return state;
}

uint32_t DacColour(const Snapshot& s, int attribute_colour) {
  const uint8_t* rgb = &s.State.Dac[s.State.Palette[attribute_colour & 15] * 3];
  return 0xFF000000u | ((rgb[0] & 63) * 255u / 63) << 16 | ((rgb[1] & 63) * 255u / 63) << 8 |
         (rgb[2] & 63) * 255u / 63;
}
uint32_t Foreground(const Snapshot& s, int column0, int row0) {
  return DacColour(s, s.Attr(column0, row0) & 15);
}
uint32_t Background(const Snapshot& s, int column0, int row0) {
  return DacColour(s, (s.Attr(column0, row0) >> 4) & 7);
}

bool CursorShown(const Snapshot& s) {
  return !(s.State.CursorStart & 0x20) &&
         (s.State.CursorStart & 0x1F) <= (s.State.CursorEnd & 0x1F);
}

// The pixel a VGA shows for dot x of scan line y: glyph dots in the foreground, the rest in the
// background; the ninth dot repeats the eighth for codes C0h..DFh; bit 7 blinks.
uint32_t ExpectedPixel(const Snapshot& s, int x, int y) {
  const int column = x / 9, row = y / 16, dot = x % 9, line = y % 16;
  const uint8_t code = s.Char(column, row), attr = s.Attr(column, row);
  const uint8_t bits = s.State.Font[code * 32 + line];
  bool on = dot < 8 ? (bits >> (7 - dot)) & 1 : code >= 0xC0 && code <= 0xDF && (bits & 1);
  if ((attr & 0x80) && (s.State.FrameNumber / 16) % 2 == 1) on = false;
  return on ? Foreground(s, column, row) : Background(s, column, row);
}

// Cells whose 9 x 16 dots differ from text memory drawn with the font and the DAC (the cursor's
// cell is left out while a cursor is shown).
std::vector<std::string> WrongCells(const Snapshot& s) {
  std::vector<std::string> wrong;
  for (int row = 0; row < 25; ++row)
    for (int column = 0; column < 80; ++column) {
      if (CursorShown(s) && column == s.State.CursorColumn && row == s.State.CursorRow) continue;
      bool ok = true;
      for (int y = row * 16; y < row * 16 + 16 && ok; ++y)
        for (int x = column * 9; x < column * 9 + 9 && ok; ++x)
          ok = s.Frame.At(x, y) == ExpectedPixel(s, x, y);
      if (!ok)
        wrong.push_back(std::to_string(column) + "," + std::to_string(row) + " code " +
                        std::to_string(s.Char(column, row)));
    }
  return wrong;
}

std::string FirstFew(const std::vector<std::string>& items) {
  std::string text;
  for (size_t i = 0; i < items.size() && i < 8; ++i) text += items[i] + "; ";
  return text;
}

// The window's pixels against the frame: black outside the 4:3 picture; inside it, wherever the
// frame's dot and its eight neighbours have one colour, exactly that colour (give or take the
// rounding of a smoothing step). Returns the number of pixels that differ.
struct Presentation {
  int Wrong = 0, Checked = 0, Inside = 0;
  int X = 0, Y = 0, W = 0, H = 0;
};
Presentation CheckPresentation(const Snapshot& s) {
  Presentation p;
  const Image& win = s.Window;
  p.W = win.W;
  p.H = win.W * 3 / 4;
  if (p.H > win.H) {
    p.H = win.H;
    p.W = win.H * 4 / 3;
  }
  p.X = (win.W - p.W) / 2;
  p.Y = (win.H - p.H) / 2;
  auto near = [](uint32_t a, uint32_t b) {
    for (int shift = 0; shift < 24; shift += 8) {
      const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
      if (d > 3 || d < -3) return false;
    }
    return true;
  };
  for (int y = 0; y < win.H; ++y)
    for (int x = 0; x < win.W; ++x) {
      const uint32_t shown = win.At(x, y);
      if (x < p.X || x >= p.X + p.W || y < p.Y || y >= p.Y + p.H) {
        p.Wrong += (shown & 0xFFFFFF) != 0;
        continue;
      }
      ++p.Inside;
      const int fx = static_cast<int>((x - p.X + 0.5) * 720 / p.W);
      const int fy = static_cast<int>((y - p.Y + 0.5) * 400 / p.H);
      const uint32_t centre = s.Frame.At(fx, fy);
      bool uniform = true;
      for (int dy = -1; dy <= 1 && uniform; ++dy)
        for (int dx = -1; dx <= 1 && uniform; ++dx) {
          const int nx = std::clamp(fx + dx, 0, 719), ny = std::clamp(fy + dy, 0, 399);
          uniform = s.Frame.At(nx, ny) == centre;
        }
      if (!uniform) continue;
      ++p.Checked;
      p.Wrong += !near(shown, centre);
    }
  return p;
}

int MatchingCells(const Snapshot& s, const ScreenImage& image) {
  int same = 0;
  for (int i = 0; i < 2000; ++i)
    same += s.State.Text[i * 2] == image.Cells[i * 2] &&
            s.State.Text[i * 2 + 1] == image.Cells[i * 2 + 1];
  return same;
}

bool FadedIn(const Snapshot& s) {
  return std::equal(MachineStart().Dac.begin(), MachineStart().Dac.end(), s.State.Dac);
}

// The same text and the same colours: nothing has happened between the two.
bool SameScreen(const Snapshot& a, const Snapshot& b) {
  return std::equal(std::begin(a.State.Text), std::end(a.State.Text), b.State.Text) &&
         std::equal(std::begin(a.State.Dac), std::end(a.State.Dac), b.State.Dac);
}

bool AllBlack(const Image& image) {
  for (uint32_t p : image.Pixels)
    if (p & 0xFFFFFF) return false;
  return !image.Pixels.empty();
}

struct TitleToMenuFades;

class WindowProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(display_.Ok()) << "Xvfb (Debian's xvfb package) could not be started";
  }
  WindowProgram& Start(const std::string& audio = "veq-no-audio", const std::string& render = "") {
    ProgramOptions options;
    options.Display = display_.Name();
    options.AudioDriver = audio;
    options.RenderDriver = render;
    program_ = std::make_unique<WindowProgram>(options);
    return *program_;
  }
  // Runs up to the title page, faded in.
  bool ToTitle(Snapshot& s) {
    return program_->WaitFor(
        [](const Snapshot& t) { return MatchingCells(t, TitleScreen) == 2000 && FadedIn(t); }, s,
        "the title page");
  }
  // A page empties the keyboard buffer right after it has faded in, so a key sent at that
  // moment can be lost: the key is sent again, but only while nothing at all has come of it (the
  // text and the DAC as they were when it was sent). A key that was taken is never sent twice,
  // however slowly a loaded machine then runs the page it opened.
  bool PressUntil(const std::string& key, const std::function<bool(const Snapshot&)>& done,
                  Snapshot& s, std::string_view what) {
    for (int attempt = 0; attempt < 5; ++attempt) {
      Snapshot before;
      if (!program_->Dump(before)) return false;
      if (done(before)) return true;
      if (program_->Command("key " + key) != "ok") return false;
      bool taken = false;
      const auto settled = [&](const Snapshot& t) {
        taken = taken || !SameScreen(t, before);
        return done(t);
      };
      // Nothing changed for a few seconds: the key was lost; try again.
      if (program_->WaitFor(settled, s, what, 4000, false)) return true;
      if (taken) return program_->WaitFor(done, s, what);
    }
    return program_->WaitFor(done, s, what, 0);
  }
  bool ToMainMenu(Snapshot& s) {
    return program_->WaitFor(
        [](const Snapshot& t) { return MatchingCells(t, MainMenuScreen) > 1900 && FadedIn(t); }, s,
        "the main menu");
  }

  // Runs from the title page to the Coder form, its pointer out of the way, until the cursor
  // shows in the first field.
  bool ToFirstField(Snapshot& s) {
    WindowProgram& program = *program_;
    if (!ToTitle(s) ||
        !PressUntil(
            "Return", [](const Snapshot& t) { return MatchingCells(t, MainMenuScreen) > 1800; }, s,
            "the main menu"))
      return false;
    // The menus follow the pointer, which starts over the first item: it is moved out of the way.
    program.Command("move 0 0");
    if (!program.WaitFor(
            [](const Snapshot& t) { return t.State.MouseX == 0 && t.State.MouseY == 0; }, s,
            "the pointer in the corner"))
      return false;
    program.Command("key Down");
    if (!PressUntil(
            "Return", [](const Snapshot& t) { return MatchingCells(t, PositionMenuScreen) > 1700; },
            s, "the position menu"))
      return false;
    program.Command("key Down");
    program.Command("key Down");
    return PressUntil(
        "Return",
        [](const Snapshot& t) {
          return MatchingCells(t, FormScreen) > 1600 && FadedIn(t) && CursorShown(t);
        },
        s, "the Coder form's first field");
  }
  // The log of presents from the last "presents" on, looked at every 100 ms until it holds
  // count of them (or a hundred looks).
  std::vector<Presented> Blinks(size_t count) {
    std::vector<Presented> log;
    for (int looks = 0; looks < 100 && log.size() < count; ++looks) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      const std::vector<Presented> more = ParsePresents(program_->Command("presents"));
      log.insert(log.end(), more.begin(), more.end());
    }
    return log;
  }

  // How often the program's thread has woken in its waits so far, told without waking it.
  uint64_t Passes() {
    const std::string reply = program_->Command("passes");
    return reply.rfind("passes ", 0) == 0 ? std::stoull(reply.substr(7)) : ~0ull;
  }

  // Runs the program on OpenGL with its vsync so, from the title page to the main menu, and
  // reads the two fades back from the log of presents.
  void MeasureFades(const char* vsync, TitleToMenuFades& fades);

  VirtualDisplay display_;
  std::unique_ptr<WindowProgram> program_;
};

TEST_F(WindowProgramTest, TitlePageIsTextMemoryDrawnWithTheFontAndTheDac) {
  WindowProgram& program = Start();
  Snapshot s;
  ASSERT_TRUE(ToTitle(s));

  // The window system's pointer is hidden while the program's event handler is installed.
  EXPECT_EQ(s.State.SystemPointerShown, !s.State.HandlerInstalled);
  // The font plane holds the font the machine starts with.
  EXPECT_TRUE(std::equal(MachineStart().Font.begin(), MachineStart().Font.end(), s.State.Font));
  const std::vector<std::string> wrong = WrongCells(s);
  EXPECT_TRUE(wrong.empty()) << wrong.size() << " cells differ: " << FirstFew(wrong);

  // The title has line-drawing cells whose ninth column is drawn from the eighth.
  int joined = 0;
  for (int row = 0; row < 25; ++row)
    for (int column = 0; column < 80; ++column) {
      const uint8_t code = s.Char(column, row);
      if (code < 0xC0 || code > 0xDF) continue;
      for (int line = 0; line < 16; ++line)
        joined += (s.State.Font[code * 32 + line] & 1) &&
                  s.Frame.At(column * 9 + 8, row * 16 + line) == Foreground(s, column, row) &&
                  Foreground(s, column, row) != Background(s, column, row);
    }
  EXPECT_GT(joined, 0);

  // The window shows the frame at 4:3, centred.
  const Presentation p = CheckPresentation(s);
  EXPECT_EQ(p.Wrong, 0) << "picture " << p.W << "x" << p.H << " at " << p.X << "," << p.Y;
  EXPECT_GT(p.Checked, p.Inside / 2);
  EXPECT_EQ(s.State.PictureW * 3, s.State.PictureH * 4);

  program.Send("close");
  EXPECT_EQ(program.WaitExit(), 1);
}

TEST_F(WindowProgramTest, FadeOutLeavesThePictureBlack) {
  WindowProgram& program = Start();
  Snapshot s;
  ASSERT_TRUE(ToTitle(s));
  ASSERT_TRUE(program.Send("hold-black"));
  // The key ends the title wait: the fade out to the main menu.
  std::string reply;
  for (int attempt = 0; attempt < 3 && reply != "held"; ++attempt) {
    ASSERT_EQ(program.Command("key Return"), "ok");
    reply = program.ReadReply(6000);
  }
  ASSERT_EQ(reply, "held");
  ASSERT_TRUE(program.Dump(s));
  int glyph_cells = 0;
  for (int i = 0; i < 2000; ++i) {
    const uint8_t code = s.State.Text[i * 2];
    for (int line = 0; line < 16; ++line)
      if (s.State.Font[code * 32 + line]) {
        ++glyph_cells;
        break;
      }
  }
  EXPECT_GT(glyph_cells, 200) << "the screen behind the black has its characters";
  EXPECT_TRUE(AllBlack(s.Frame));
  EXPECT_TRUE(AllBlack(s.Window));

  ASSERT_EQ(program.Command("resume"), "ok");
  ASSERT_TRUE(ToMainMenu(s));
  EXPECT_FALSE(AllBlack(s.Frame));
  EXPECT_TRUE(WrongCells(s).empty());
}

// The two fades from the title page to the main menu as the window presented them, read from
// the log of presents alone: dumps would hold the program up while the window reads its picture
// back.
struct TitleToMenuFades {
  bool Ok = false;
  FadeSpan Out, In;
  Palette Title, Menu;
  std::vector<windowtest::SeenStep> OutSteps, InSteps;  // the steps presented
};

// A fade is 64 steps of the PC, one at each retrace, whether or not presenting waits for the
// display's vertical sync: judged on the PC's own clock (the frames its pictures were taken at),
// steps k = 1..64 taking each colour component c to c - k (out) or k (in). How many frames it
// takes beyond that, where the program misses retraces, and how many of its steps the window
// presents are the machine's speed, measured in the window's benchmark (BM_TwoFadesVsync). A
// machine loaded enough to present less often than the PC steps may show no black picture
// between the two, so a run that misses one is tried again, up to three times.
void WindowProgramTest::MeasureFades(const char* vsync, TitleToMenuFades& fades) {
  ProgramOptions options;
  options.Display = display_.Name();
  options.RenderDriver = "opengl";
  options.Environment = {std::string("SDL_RENDER_VSYNC=") + vsync};
  program_ = std::make_unique<WindowProgram>(options);
  Snapshot s;
  ASSERT_TRUE(ToTitle(s));
  fades.Title = PaletteOf(s.State);
  const auto title = std::make_unique<window::DumpedState>(s.State);
  ASSERT_TRUE(program_->Command("presents").starts_with("presents"));
  std::vector<Presented> log;
  const auto black_at = [&log] {
    return std::find_if(log.begin(), log.end(), [](const Presented& p) { return p.Level == 0; });
  };
  // The key is sent again only while no picture darker than the title has come: once the
  // fade has begun, a second Return would go on past the main menu.
  const auto dimmed = [&log, &fades] {
    return std::any_of(log.begin(), log.end(),
                       [&fades](const Presented& p) { return p.Level < fades.Title.Level; });
  };
  for (int attempt = 0; attempt < 3 && !dimmed(); ++attempt) {
    ASSERT_EQ(program_->Command("key Return"), "ok");
    for (int waited = 0; waited < 4000 && !dimmed(); waited += 100) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      const std::vector<Presented> more = ParsePresents(program_->Command("presents"));
      log.insert(log.end(), more.begin(), more.end());
    }
  }
  // Then black, or the fade in: a machine loaded enough to present less often than the PC
  // steps may show no black picture between the two, and the run misses.
  const auto brightening = [&log, &fades] {
    uint32_t darkest = fades.Title.Level;
    for (const Presented& p : log) {
      if (p.Level > darkest && darkest < fades.Title.Level) return true;
      darkest = std::min(darkest, p.Level);
    }
    return false;
  };
  for (int waited = 0; waited < 30000 && dimmed() && black_at() == log.end() && !brightening();
       waited += 100) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::vector<Presented> more = ParsePresents(program_->Command("presents"));
    log.insert(log.end(), more.begin(), more.end());
  }
  ASSERT_TRUE(dimmed()) << "no fade out";
  // Black, then as long again as a fade takes and more.
  std::this_thread::sleep_for(std::chrono::milliseconds(2000));
  const std::vector<Presented> more = ParsePresents(program_->Command("presents"));
  log.insert(log.end(), more.begin(), more.end());
  ASSERT_TRUE(ToMainMenu(s));
  fades.Menu = PaletteOf(s.State);
  if (black_at() != log.end()) {
    fades.Out = SpanOf(log, 0, fades.Title.Level, 0);
    fades.In = SpanOf(log, static_cast<size_t>(black_at() - log.begin()), 0, fades.Menu.Level);
  }
  size_t from = 0;
  fades.OutSteps = windowtest::FadeStepsSeen(log, from, *title, true);
  fades.InSteps = windowtest::FadeStepsSeen(log, from, s.State, false);
  fades.Ok = true;
  program_->Send("close");
  EXPECT_EQ(program_->WaitExit(), 1);
}

// Both fades came on the window step by step, no faster than the PC steps: of two steps the
// window presented, the later one's picture was taken at least as many frames after the earlier
// one's as the steps between them, less one (a step's picture is taken in its frame or at the
// start of the next).
void ExpectFadesStepByStep(const TitleToMenuFades& fades) {
  for (const auto& [name, steps] : {std::pair{"out", &fades.OutSteps}, {"in", &fades.InSteps}}) {
    SCOPED_TRACE(name);
    ASSERT_GE(steps->size(), 2u) << "the fade is seen step by step";
    const windowtest::SeenStep &first = steps->front(), &last = steps->back();
    EXPECT_GE(last.Frame - first.Frame + 1, static_cast<uint64_t>(last.Step - first.Step))
        << "steps " << first.Step << " and " << last.Step;
  }
}

TEST_F(WindowProgramTest, FadesKeepThePcsStepsWithVsyncOnAndOff) {
#ifdef VEQ_SANITIZE
  GTEST_SKIP() << "the sanitizers slow every frame many times over: too few of the steps come on "
                  "the window to see them";
#endif
  for (const char* vsync : {"1", "0"}) {
    SCOPED_TRACE(std::string("SDL_RENDER_VSYNC=") + vsync);
    for (int run = 1; run <= 3; ++run) {
      TitleToMenuFades fades;
      MeasureFades(vsync, fades);
      ASSERT_TRUE(fades.Ok);
      ASSERT_GT(fades.Title.Largest, 32);
      ASSERT_GT(fades.Menu.Largest, 32);
      if (run < 3 && !(fades.Out.Found && fades.In.Found)) continue;
      ASSERT_TRUE(fades.Out.Found) << "no black picture between the fades";
      ASSERT_TRUE(fades.In.Found);
      ExpectFadesStepByStep(fades);
      break;
    }
  }
}

// Through the two fades from the title page to the main menu on the renderer the window takes
// by itself, what reaches the window is the fades' steps and nothing else, in order, down to
// black and up to the main menu's colours: every picture from the first step out of the title's
// colours to the last one into the main menu's is one of the 63 steps of one fade or the other.
// How many of the 126 steps the window presents is its speed beside the PC's 70 frames a
// second, measured in the window's benchmark (BM_TwoFades, steps_presented).
TEST_F(WindowProgramTest, EveryStepOfTheFadesIsPresented) {
#ifdef VEQ_SANITIZE
  GTEST_SKIP() << "the sanitizers slow every frame many times over: the optimised build keeps "
                  "up with the PC";
#endif
  WindowProgram& program = Start();
  Snapshot title, menu;
  ASSERT_TRUE(ToTitle(title));
  const int largest = PaletteOf(title.State).Largest;
  ASSERT_EQ(largest, 63);
  ASSERT_TRUE(program.Command("presents").starts_with("presents"));
  std::vector<Presented> log;
  const auto more = [&] {
    const std::vector<Presented> presents = ParsePresents(program.Command("presents"));
    log.insert(log.end(), presents.begin(), presents.end());
  };
  const uint32_t lit = PaletteOf(title.State).Level;
  const auto dimmed = [&] {
    return std::any_of(log.begin(), log.end(), [lit](const Presented& p) { return p.Level < lit; });
  };
  // Sent again only while no step has come: a second Return would go on past the main menu.
  for (int attempt = 0; attempt < 3 && !dimmed(); ++attempt) {
    ASSERT_EQ(program.Command("key Return"), "ok");
    for (int waited = 0; waited < 4000 && !dimmed(); waited += 100) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      more();
    }
  }
  // Lit again after black: the fade in is over.
  const auto done = [&] {
    const auto black =
        std::find_if(log.begin(), log.end(), [](const Presented& p) { return p.Level == 0; });
    return black != log.end() &&
           std::any_of(black, log.end(), [lit](const Presented& p) { return p.Level >= lit; });
  };
  for (int waited = 0; waited < 30000 && !done(); waited += 100) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    more();
  }
  ASSERT_TRUE(done()) << log.size() << " pictures presented";
  ASSERT_TRUE(ToMainMenu(menu));
  const auto first =
      std::find_if(log.begin(), log.end(), [lit](const Presented& p) { return p.Level < lit; });
  const auto black =
      std::find_if(first, log.end(), [](const Presented& p) { return p.Level == 0; });
  const uint32_t menu_lit = PaletteOf(menu.State).Level;
  const auto last = std::find_if(black, log.end(),
                                 [menu_lit](const Presented& p) { return p.Level == menu_lit; });
  ASSERT_NE(last, log.end()) << "the main menu's colours never presented";
  size_t from = static_cast<size_t>(first - log.begin());
  const std::vector<windowtest::SeenStep> out =
      windowtest::FadeStepsSeen(log, from, title.State, true);
  const std::vector<windowtest::SeenStep> in =
      windowtest::FadeStepsSeen(log, from, menu.State, false);
  ASSERT_FALSE(out.empty());
  ASSERT_FALSE(in.empty());
  EXPECT_EQ(out.back().Step, largest) << "black";
  EXPECT_EQ(in.back().Step, PaletteOf(menu.State).Largest) << "the main menu's colours";
  // Down to black, only steps out; from black, only black and steps in.
  const auto is_step = [](const window::DumpedState& state, bool fade_out, uint32_t level) {
    for (int k = 1; k <= PaletteOf(state).Largest; ++k)
      if (windowtest::LevelAtStep(state, k, fade_out) == level) return true;
    return false;
  };
  for (auto p = first; p <= last; ++p) {
    const bool ok = p <= black ? is_step(title.State, true, p->Level)
                               : p->Level == 0 || is_step(menu.State, false, p->Level);
    EXPECT_TRUE(ok) << "picture " << p - log.begin() << " of level " << p->Level
                    << " is no step of a fade";
  }
}

// Right held at the main menu, which chirps for a quarter of a second at each: the PC's buffer
// keeps 15 keys and drops the rest with the BIOS's beep, and the menu is free for Down after.
TEST_F(WindowProgramTest, AHeldKeyFillsThePcsBufferAndTheRestAreDroppedWithTheBeep) {
  WindowProgram& program = Start();
  Snapshot s;
  ASSERT_TRUE(ToTitle(s));
  ASSERT_TRUE(PressUntil(
      "Return",
      [](const Snapshot& t) { return MatchingCells(t, MainMenuScreen) > 1900 && FadedIn(t); }, s,
      "the main menu"));
  ASSERT_EQ(s.State.KeyBeeps, 0u);
  constexpr uint32_t kHeld = 40;
  for (uint32_t i = 0; i < kHeld; ++i) ASSERT_EQ(program.Command("key Right"), "ok");
  ASSERT_TRUE(program.WaitFor([](const Snapshot& t) { return t.State.KeyBeeps > 0; }, s,
                              "the beep for the keys dropped"));
  // Every Right has reached the buffer, or been dropped, once the beeps stop coming.
  uint32_t beeps = s.State.KeyBeeps;
  for (int quiet = 0; quiet < 2;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(program.Dump(s));
    quiet = s.State.KeyBeeps == beeps ? quiet + 1 : 0;
    beeps = s.State.KeyBeeps;
  }
  EXPECT_LE(beeps, kHeld - 15) << "the buffer keeps 15";
  // Down is typed again only when it was dropped from the full buffer (one beep more): a Down
  // the buffer took comes to the menu after the Rights ahead of it, and a second one would go
  // on past Apply.
  const auto apply = [](const Snapshot& t) {
    return t.Attr(27, 13) == 0x1E && t.Attr(27, 12) != 0x1E;
  };
  for (int attempt = 0; attempt < 20 && !apply(s); ++attempt) {
    ASSERT_EQ(program.Command("key Down"), "ok");
    ASSERT_TRUE(
        program.WaitFor([&](const Snapshot& t) { return apply(t) || t.State.KeyBeeps > beeps; }, s,
                        "Down dropped or Apply highlighted by it once the chirps are over"));
    beeps = s.State.KeyBeeps;
  }
  EXPECT_TRUE(apply(s)) << "Apply highlighted by Down";
}

TEST_F(WindowProgramTest, PointerOverTheMainMenuShowsTheArrow) {
  WindowProgram& program = Start();
  Snapshot s;
  ASSERT_TRUE(ToTitle(s));
  ASSERT_TRUE(PressUntil(
      "Return",
      [](const Snapshot& t) {
        return MatchingCells(t, MainMenuScreen) > 1800 && FadedIn(t) && t.State.HandlerInstalled;
      },
      s, "the main menu with the mouse handler installed"));

  // A screen pixel over "About VeQ", three dots into its cell and five lines down.
  const int x0 = 41 * 8 + 3, y0 = 12 * 16 + 5;
  // The first window pixel on that screen pixel.
  const int wx = s.State.PictureX + (x0 * s.State.PictureW + 639) / 640;
  const int wy = s.State.PictureY + (y0 * s.State.PictureH + 399) / 400;
  ASSERT_EQ(program.Command("move " + std::to_string(wx) + " " + std::to_string(wy)), "ok");
  ASSERT_TRUE(program.WaitFor(
      [&](const Snapshot& t) {
        return t.State.MouseX == x0 && t.State.MouseY == y0 && t.Char(41, 12) == 208;
      },
      s, "the glyph pointer at the mouse"));

  EXPECT_FALSE(s.State.SystemPointerShown) << "the program draws its own pointer";

  const int column = x0 / 8, row = y0 / 16, shift = x0 % 8, first_line = y0 % 16;
  const uint32_t fill = shift ? 0xFF000000u << (8 - shift) : 0;
  int body = 0, outline = 0, wrong = 0;
  for (int t = 0; t < 16; ++t) {
    const int line = first_line + t, block_row = line / 16, scan = line % 16;
    const uint32_t and_mask = (kArrowAnd[t] >> shift) | fill, or_mask = kArrowOr[t] >> shift;
    for (int k = 0; k < 24; ++k) {
      const uint32_t bit = 0x80000000u >> k;
      if (and_mask & bit) continue;  // the covered glyph shows here
      const int cell_column = column + k / 8, cell_row = row + block_row;
      const bool image = or_mask & bit;
      const uint32_t expected =
          image ? Foreground(s, cell_column, cell_row) : Background(s, cell_column, cell_row);
      const uint32_t shown = s.Frame.At(cell_column * 9 + k % 8, cell_row * 16 + scan);
      (image ? body : outline) += 1;
      if (shown != expected) ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(body, 57);  // the whole arrow lies in the block
  EXPECT_EQ(outline, 35);
  EXPECT_NE(Foreground(s, column, row), Background(s, column, row));
  const std::vector<std::string> cells = WrongCells(s);
  EXPECT_TRUE(cells.empty()) << FirstFew(cells);
  program.Send("close");
  EXPECT_EQ(program.WaitExit(), 1);
}

// The pointer rests over Apply as the main menu opens (where a new window's pointer may well
// stand): the menu's first pass highlights Apply, and the first Down moves on to QUiT and stays
// there, however the program slept between the pointer's arrival and the key.
TEST_F(WindowProgramTest, ThePointerRestingOverTheMenuLeavesTheFirstDownDone) {
  WindowProgram& program = Start();
  Snapshot s;
  // As soon as the window answers, during the start-up lines: the pointer there from the start.
  ASSERT_TRUE(program.Dump(s));
  const int x0 = 40 * 8 + 3, y0 = 13 * 16 + 5;  // over Apply, mouse cell 40, 13
  // The first window pixel on that screen pixel.
  const int wx = s.State.PictureX + (x0 * s.State.PictureW + 639) / 640;
  const int wy = s.State.PictureY + (y0 * s.State.PictureH + 399) / 400;
  ASSERT_EQ(program.Command("move " + std::to_string(wx) + " " + std::to_string(wy)), "ok");
  ASSERT_TRUE(ToTitle(s));
  const auto highlighted = [](const Snapshot& t, int row0) {
    for (int r = 12; r <= 14; ++r)
      if ((t.Attr(27, r) == 0x1E) != (r == row0)) return false;
    return true;
  };
  ASSERT_TRUE(PressUntil(
      "Return",
      [&](const Snapshot& t) {
        return MatchingCells(t, MainMenuScreen) > 1800 && FadedIn(t) && highlighted(t, 13);
      },
      s, "the main menu with Apply under the pointer highlighted"));
  ASSERT_EQ(program.Command("key Down"), "ok");
  ASSERT_TRUE(program.WaitFor([&](const Snapshot& t) { return highlighted(t, 14); }, s,
                              "QUiT highlighted by Down"));
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  ASSERT_TRUE(program.Dump(s));
  EXPECT_TRUE(highlighted(s, 14)) << "Down undone";
  program.Send("close");
  EXPECT_EQ(program.WaitExit(), 1);
}

TEST_F(WindowProgramTest, WindowKeepsTheVgaShapeWhenResized) {
  WindowProgram& program = Start();
  Snapshot s;
  ASSERT_TRUE(ToTitle(s));
  ASSERT_EQ(program.Command("size 1000 540"), "ok");
  ASSERT_TRUE(program.WaitFor(
      [](const Snapshot& t) { return t.State.WindowW == 1000 && t.State.WindowH == 540; }, s,
      "the window at 1000 x 540"));
  EXPECT_EQ(s.State.PictureX, 140);
  EXPECT_EQ(s.State.PictureW, 720);
  EXPECT_EQ(s.State.PictureH, 540);
  const Presentation p = CheckPresentation(s);
  EXPECT_EQ(p.Wrong, 0);
  EXPECT_GT(p.Checked, p.Inside / 2);
}

// On a virtual X server without a window manager, with either renderer: full screen shows the
// whole picture at the screen's size, not the window's former one.
TEST_F(WindowProgramTest, AltEnterSwitchesFullScreenWithoutReachingTheProgram) {
  for (const char* renderer : {"software", "opengl"}) {
    SCOPED_TRACE(renderer);
    WindowProgram& program = Start("veq-no-audio", renderer);
    Snapshot s;
    ASSERT_TRUE(ToTitle(s));
    EXPECT_FALSE(s.State.FullScreen);
    const int window_w = s.State.WindowW, window_h = s.State.WindowH;
    ASSERT_EQ(program.Command("key Return alt"), "ok");
    ASSERT_TRUE(program.WaitFor(
        [](const Snapshot& t) {
          return t.State.FullScreen && t.State.WindowW == 1280 && t.State.WindowH == 1024 &&
                 t.State.OutputW == 1280 && t.State.OutputH == 1024;
        },
        s, "full screen"));
    EXPECT_EQ(s.State.PictureY, (1024 - 960) / 2);
    const Presentation p = CheckPresentation(s);
    EXPECT_EQ(p.Wrong, 0);
    EXPECT_GT(p.Checked, p.Inside / 2);
    // And on the screen itself, not just in what the renderer drew.
    Snapshot screen = s;
    screen.Window = windowtest::GrabScreen(display_.Name());
    ASSERT_EQ(screen.Window.W, 1280);
    ASSERT_EQ(screen.Window.H, 1024);
    const Presentation shown = CheckPresentation(screen);
    EXPECT_EQ(shown.Wrong, 0);
    EXPECT_GT(shown.Checked, shown.Inside / 2);
    ASSERT_EQ(program.Command("key Return alt"), "ok");
    // The window gets its former size back.
    ASSERT_TRUE(program.WaitFor(
        [&](const Snapshot& t) {
          return !t.State.FullScreen && t.State.WindowW == window_w && t.State.WindowH == window_h;
        },
        s, "the end of full screen"));
    // The title page ends on any key that reaches the program: it is still there.
    EXPECT_EQ(MatchingCells(s, TitleScreen), 2000);
    program.Send("close");
    EXPECT_EQ(program.WaitExit(), 1);
  }
}

// Under a window manager (openbox) full screen is the manager's to carry out: the picture
// covers the screen, and the window comes back at its former size.
TEST_F(WindowProgramTest, AltEnterUnderAWindowManager) {
  windowtest::WindowManager manager(display_.Name());
  ASSERT_TRUE(manager.Ok()) << "openbox (Debian's openbox package) did not start";
  WindowProgram& program = Start("veq-no-audio", "software");
  Snapshot s;
  ASSERT_TRUE(ToTitle(s));
  const int window_w = s.State.WindowW, window_h = s.State.WindowH;
  ASSERT_EQ(program.Command("key Return alt"), "ok");
  ASSERT_TRUE(program.WaitFor(
      [](const Snapshot& t) {
        return t.State.FullScreen && t.State.WindowW == 1280 && t.State.WindowH == 1024;
      },
      s, "full screen"));
  Snapshot screen = s;
  screen.Window = windowtest::GrabScreen(display_.Name());
  ASSERT_EQ(screen.Window.W, 1280);
  const Presentation shown = CheckPresentation(screen);
  EXPECT_EQ(shown.Wrong, 0);
  EXPECT_GT(shown.Checked, shown.Inside / 2);
  ASSERT_EQ(program.Command("key Return alt"), "ok");
  ASSERT_TRUE(program.WaitFor(
      [&](const Snapshot& t) {
        return !t.State.FullScreen && t.State.WindowW == window_w && t.State.WindowH == window_h;
      },
      s, "the end of full screen"));
  EXPECT_EQ(MatchingCells(s, TitleScreen), 2000);
}

TEST_F(WindowProgramTest, ClosingTheWindowEndsWithStatusOne) {
  WindowProgram& program = Start();
  Snapshot s;
  ASSERT_TRUE(ToTitle(s));
  ASSERT_TRUE(program.Send("close"));
  EXPECT_EQ(program.WaitExit(), 1);
}

// Whether the display's screen shows anything but black within ten seconds.
bool SomethingShown(const std::string& display) {
  for (int i = 0; i < 200; ++i) {
    const Image screen = windowtest::GrabScreen(display);
    if (std::any_of(screen.Pixels.begin(), screen.Pixels.end(),
                    [](uint32_t p) { return (p & 0xFFFFFF) != 0; }))
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// veqapp-window as shipped, with SDL's own choice of sound on a machine without a sound card
// (no ALSA card, no sound server) and a display without a window manager: nothing on standard
// error from start to end unless the user asks, and then why there is no sound.
TEST_F(WindowProgramTest, NoSoundCardIsQuietUnlessAskedAbout) {
  const struct {
    const char* Verbose;  // VEQAPP_VERBOSE, or nullptr for unset
    bool Tells;
  } cases[] = {{nullptr, false}, {"0", false}, {"", false}, {"1", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Verbose ? c.Verbose : "(unset)");
    ProgramOptions options;
    options.Display = display_.Name();
    options.AudioDriver = "";
    options.Control = false;
    options.Environment = {"ALSA_CARD=veq-no-card", "XDG_RUNTIME_DIR",
                           "PULSE_SERVER=unix:/nonexistent/veq"};
    options.Environment.push_back(c.Verbose ? std::string("VEQAPP_VERBOSE=") + c.Verbose
                                            : std::string("VEQAPP_VERBOSE"));
    WindowProgram program(options);
    // Up and running once the title page comes on the screen.
    ASSERT_TRUE(SomethingShown(display_.Name())) << program.ErrorOutput();
    // Ended as a desktop ends it: SDL makes the signal a request to quit.
    kill(program.Pid(), SIGTERM);
    EXPECT_EQ(program.WaitExit(), 128 + SIGTERM);
    if (c.Tells)
      EXPECT_NE(program.ErrorOutput().find("veqapp-window: no sound ("), std::string::npos)
          << program.ErrorOutput();
    else
      EXPECT_EQ(program.ErrorOutput(), "");
  }
}

// The threads of a process whose name begins so (Mesa names llvmpipe's "llvmpipe-N").
int ThreadsNamed(pid_t pid, const std::string& prefix) {
  int named = 0;
  std::error_code gone;
  for (const auto& task :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", gone)) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    named += name.starts_with(prefix);
  }
  return named;
}

// veqapp-window as shipped, on a virtual X server, where OpenGL is Mesa's llvmpipe: it draws
// with SDL's software renderer and has no llvmpipe thread, unless SDL_RENDER_DRIVER names
// another renderer, which it then draws with.
TEST_F(WindowProgramTest, ShippedProgramDrawsInSoftwareWhereOpenGlIsLlvmpipe) {
  const struct {
    const char* Asked;
    const char* Drawing;
    bool Llvmpipe;
  } cases[] = {
      {"", "software", false}, {"opengl", "opengl", true}, {"software", "software", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("SDL_RENDER_DRIVER=") + c.Asked);
    ProgramOptions options;
    options.Display = display_.Name();
    options.RenderDriver = c.Asked;
    options.Control = false;
    options.Environment = {"VEQAPP_VERBOSE=1"};
    WindowProgram program(options);
    ASSERT_TRUE(SomethingShown(display_.Name())) << program.ErrorOutput();
    EXPECT_EQ(ThreadsNamed(program.Pid(), "llvmpipe") > 0, c.Llvmpipe);
    kill(program.Pid(), SIGTERM);
    EXPECT_EQ(program.WaitExit(), 128 + SIGTERM);
    const std::string said = program.ErrorOutput();
    EXPECT_NE(said.find(std::string("drawing with SDL's ") + c.Drawing + " renderer"),
              std::string::npos)
        << said;
    // Its own trial found what SDL would have taken.
    if (!*c.Asked) {
      EXPECT_NE(said.find("SDL's choice is its opengl renderer on llvmpipe"), std::string::npos)
          << said;
    }
  }
}

// The title page as a VGA shows it, drawn here from the title's text with the font and the DAC a
// machine of our own starts with, and no cursor.
Image TitleFrame() {
  headless::VirtualHost host;
  pc::ResetMachine(host, {});
  pc::Display frame = pc::CurrentDisplay();
  frame.Text = TitleScreen.Cells;
  frame.Cursor.StartLine = 0x20;
  Image image;
  image.W = pixels::kFrameWidth;
  image.H = pixels::kFrameHeight;
  image.Pixels.resize(pixels::kFramePixels);
  pixels::DrawFrame(frame, image.Pixels.data());
  return image;
}

Image Cropped(const Image& image, const windowtest::ScreenRect& r) {
  Image part;
  if (r.X < 0 || r.Y < 0 || r.X + r.W > image.W || r.Y + r.H > image.H) return part;
  part.W = r.W;
  part.H = r.H;
  for (int y = r.Y; y < r.Y + r.H; ++y)
    part.Pixels.insert(part.Pixels.end(), image.Pixels.begin() + y * image.W + r.X,
                       image.Pixels.begin() + y * image.W + r.X + r.W);
  return part;
}

// Whether shown is the frame at 4:3, centred on black (see CheckPresentation).
bool ShowsFrame(const Image& shown, const Image& frame) {
  if (shown.Pixels.empty()) return false;
  Snapshot s;
  s.Frame = frame;
  s.Window = shown;
  const Presentation p = CheckPresentation(s);
  return p.Wrong == 0 && p.Checked > p.Inside / 2;
}

// veqapp-window as shipped, met as a user meets it on a machine without a sound card, with and
// without a window manager, its keys typed on the X server's own keyboard: Alt+Enter shows the
// whole title page over the whole screen, Alt+Enter again puts the window back where it was,
// nothing is written on standard error, and a test channel named in the environment (with a
// "close" waiting in it) goes unheard, as the shipped program has none.
TEST_F(WindowProgramTest, ShippedProgramGoesFullScreenFromTheKeyboardQuietly) {
  const Image title = TitleFrame();
  const std::string& x = display_.Name();
  for (const bool managed : {false, true}) {
    SCOPED_TRACE(managed ? "under openbox" : "without a window manager");
    std::unique_ptr<windowtest::WindowManager> manager;
    if (managed) {
      manager = std::make_unique<windowtest::WindowManager>(x);
      ASSERT_TRUE(manager->Ok()) << "openbox (Debian's openbox package) did not start";
    }
    int to[2], from[2];
    ASSERT_EQ(pipe(to), 0);
    ASSERT_EQ(pipe(from), 0);
    ASSERT_EQ(write(to[1], "close\n", 6), 6);
    ProgramOptions options;
    options.Display = x;
    options.AudioDriver = "";
    options.Control = false;
    options.Environment = {"ALSA_CARD=veq-no-card", "XDG_RUNTIME_DIR",
                           "PULSE_SERVER=unix:/nonexistent/veq", "VEQAPP_VERBOSE",
                           std::string(window::kTestControlVariable) + "=" + std::to_string(to[0]) +
                               "," + std::to_string(from[1])};
    WindowProgram program(options);
    close(to[0]);
    close(from[1]);

    // The window on the screen shows the title page.
    windowtest::ScreenRect windowed;
    bool shown = false;
    for (int i = 0; i < 300 && !shown && program.Running(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      shown = windowtest::FindWindow(x, "VeQ Application Generator", windowed) &&
              ShowsFrame(Cropped(windowtest::GrabScreen(x), windowed), title);
    }
    ASSERT_TRUE(shown) << program.ErrorOutput();
    ASSERT_LT(windowed.W, 1280);

    // Where no window manager gives the keyboard to a window, it goes to the one under the
    // pointer.
    ASSERT_TRUE(
        windowtest::MovePointerTo(x, windowed.X + windowed.W / 2, windowed.Y + windowed.H / 2));
    ASSERT_TRUE(windowtest::PressKeys(x, {"Alt_L", "Return"}));
    windowtest::ScreenRect place;
    const windowtest::ScreenRect whole{0, 0, 1280, 1024};
    bool full = false;
    for (int i = 0; i < 100 && !full; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      full = windowtest::FindWindow(x, "VeQ Application Generator", place) && place == whole &&
             ShowsFrame(windowtest::GrabScreen(x), title);
    }
    EXPECT_TRUE(full) << "the title page over the whole screen; the window at " << place.X << ","
                      << place.Y << ", " << place.W << " x " << place.H;

    ASSERT_TRUE(windowtest::PressKeys(x, {"Alt_L", "Return"}));
    bool back = false;
    for (int i = 0; i < 100 && !back; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      back = windowtest::FindWindow(x, "VeQ Application Generator", place) && place == windowed &&
             ShowsFrame(Cropped(windowtest::GrabScreen(x), place), title);
    }
    EXPECT_TRUE(back) << "the window back at " << windowed.X << "," << windowed.Y << ", "
                      << windowed.W << " x " << windowed.H << "; it is at " << place.X << ","
                      << place.Y << ", " << place.W << " x " << place.H;

    ASSERT_TRUE(program.Running()) << "the program ended on the channel's close";
    kill(program.Pid(), SIGTERM);
    EXPECT_EQ(program.WaitExit(), 128 + SIGTERM);
    EXPECT_EQ(program.ErrorOutput(), "");
    char reply[64];
    EXPECT_EQ(read(from[0], reply, sizeof reply), 0) << "the program answered the channel";
    close(from[0]);
    close(to[1]);
  }
}

TEST(WindowProgramWithoutDisplay, NamesTheTerminalProgramAndEndsWithOne) {
  ProgramOptions options;
  options.Control = false;
  WindowProgram program(options);
  EXPECT_EQ(program.WaitExit(), 1);
  EXPECT_NE(program.ErrorOutput().find("run veqapp to use"), std::string::npos)
      << program.ErrorOutput();
}

// The shipped program on the display, its window shown; false when it never shows.
bool StartShown(const std::string& display, std::unique_ptr<WindowProgram>& program,
                ProgramOptions options = {}) {
  options.Display = display;
  options.AudioDriver = "dummy";
  options.Control = false;
  program = std::make_unique<WindowProgram>(options);
  windowtest::ScreenRect place;
  for (int i = 0; i < 300 && program->Running(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (windowtest::FindWindow(display, "VeQ Application Generator", place)) return true;
  }
  return false;
}

// A signal ends veqapp-window with 128 + the signal, as it ends veqapp; SIGINT and SIGTERM,
// which SDL makes a request to quit, too, and quietly.
TEST(WindowProgramEndedBySignal, EndsWith128AndTheSignal) {
  VirtualDisplay display;
  ASSERT_TRUE(display.Ok());
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    std::unique_ptr<WindowProgram> program;
    ASSERT_TRUE(StartShown(display.Name(), program)) << program->ErrorOutput();
    kill(program->Pid(), sig);
    EXPECT_EQ(program->WaitExit(), 128 + sig);
    EXPECT_EQ(program->ErrorOutput(), "");
  }
}

// Started as a launcher starts the desktop entry, from the root folder: the command of its Exec
// line (the program, whose installed path the installation fills in, and its options), where a
// user may not write, and the program works in the user's home folder.
TEST(WindowProgramFromTheDesktopEntry, WorksInTheHomeFolder) {
  std::ifstream in(VEQ_DESKTOP_ENTRY);
  std::string exec;
  for (std::string line; std::getline(in, line);)
    if (line.rfind("Exec=", 0) == 0) exec = line.substr(5);
  std::istringstream words(exec);
  std::string program_name;
  words >> program_name;
  ASSERT_EQ(program_name, "@VEQ_WINDOW_EXEC@") << exec;
  ProgramOptions options;
  for (std::string word; words >> word;) options.Arguments.push_back(word);
  options.StartIn = "/";
  char home[] = "/tmp/veqapp-home-XXXXXX";
  ASSERT_NE(mkdtemp(home), nullptr);
  options.Environment = {std::string("HOME=") + home};
  VirtualDisplay display;
  ASSERT_TRUE(display.Ok());
  std::unique_ptr<WindowProgram> program;
  ASSERT_TRUE(StartShown(display.Name(), program, options)) << program->ErrorOutput();
  std::error_code error;
  const std::filesystem::path working =
      std::filesystem::read_symlink("/proc/" + std::to_string(program->Pid()) + "/cwd", error);
  EXPECT_EQ(working, std::filesystem::canonical(home)) << error.message();
  EXPECT_EQ(program->ErrorOutput(), "");
  program.reset();
  std::filesystem::remove_all(home, error);
}

// Xlib reports a lost server itself, in one of two forms: "X connection to :N broken" where
// its write or read failed with EPIPE, "XIO:  fatal IO error ... on X server ":N"" where it saw
// the end another way (a read of nothing, whatever errno held then), which a loaded machine's
// timing decides. Either names the display (with its screen or not).
bool SaysTheServerIsLost(const std::string& said, const std::string& display) {
  const bool broken = said.find("X connection to " + display) != std::string::npos &&
                      said.find(" broken (") != std::string::npos;
  const bool fatal = said.find("XIO:  fatal IO error") != std::string::npos &&
                     said.find("on X server \"" + display) != std::string::npos;
  return broken || fatal;
}

// The window system gone from under the program: the X server ends (a session logged out), or
// another client destroys the program's window. The X library ends the process; it ends with 1,
// as for a closed window, instead of hanging with its program asleep, and a destroyed window is
// told in a line of the program's own, not as a raw X error.
TEST(WindowProgramLosingItsWindow, EndsWithOne) {
  const struct {
    const char* Name;
    bool DisplayEnds;
    const char* Said;  // for the server's end, the display's name in either form of Xlib's
  } cases[] = {
      {"the X server ends", true, nullptr},
      {"another client destroys the window", false,
       "veqapp-window: the window is gone (closed by another program, or refused by the window "
       "system).\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto display = std::make_unique<VirtualDisplay>();
    ASSERT_TRUE(display->Ok());
    const std::string x = display->Name();
    std::unique_ptr<WindowProgram> program;
    ASSERT_TRUE(StartShown(x, program)) << program->ErrorOutput();
    if (c.DisplayEnds)
      display.reset();
    else
      ASSERT_TRUE(windowtest::DestroyWindow(x, "VeQ Application Generator"));
    EXPECT_EQ(program->WaitExit(20000), 1);
    if (c.DisplayEnds) {
      EXPECT_TRUE(SaysTheServerIsLost(program->ErrorOutput(), x)) << program->ErrorOutput();
    } else {
      EXPECT_EQ(program->ErrorOutput(), c.Said);
    }
  }
}

// Another client makes the window as large as X allows: the program takes the largest size it
// draws into (that of its largest picture) back instead of drawing into the whole of it, which
// would cost gigabytes, and draws again once the window is an ordinary size, with either renderer.
TEST(WindowProgramResizedByAnotherClient, KeepsItsDrawingBounded) {
#ifdef VEQ_SANITIZE
  GTEST_SKIP() << "under the sanitizers the window system's own buffer for the huge window (4 GB "
                  "of shadowed memory) outlasts the wait: the optimised build shows the bound";
#endif
  const std::string kTitle = "VeQ Application Generator";
  for (const char* renderer : {"software", "opengl"}) {
    SCOPED_TRACE(renderer);
    VirtualDisplay display;
    ASSERT_TRUE(display.Ok());
    const std::string x = display.Name();
    ProgramOptions options;
    options.Display = x;
    options.AudioDriver = "dummy";
    options.Control = false;
    options.RenderDriver = renderer;
    WindowProgram program(options);
    windowtest::ScreenRect place;
    for (int i = 0; i < 300 && program.Running() && !windowtest::FindWindow(x, kTitle, place); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(windowtest::FindWindow(x, kTitle, place)) << program.ErrorOutput();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(windowtest::ResizeWindow(x, kTitle, 32767, 32767));
    bool bounded = false;
    for (int i = 0; i < 200 && program.Running() && !bounded; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      bounded = windowtest::FindWindow(x, kTitle, place) && place.W == 8192 && place.H == 8192;
    }
    EXPECT_TRUE(bounded) << place.W << " x " << place.H;
    ASSERT_TRUE(program.Running()) << program.ErrorOutput();
    ASSERT_TRUE(windowtest::ResizeWindow(x, kTitle, 720, 540));
    // The title page again, in the window's top-left corner as the screen shows it.
    bool drawn = false;
    for (int i = 0; i < 100 && program.Running() && !drawn; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      const windowtest::Image screen = windowtest::GrabScreen(x);
      if (!windowtest::FindWindow(x, kTitle, place) || place.W != 720 || screen.W == 0) continue;
      int lit = 0;
      for (int py = place.Y; py < place.Y + 540 && py < screen.H; py += 4)
        for (int px = place.X; px < place.X + 720 && px < screen.W; px += 4)
          lit += px >= 0 && py >= 0 && (screen.At(px, py) & 0xFFFFFF) != 0;
      drawn = lit > 1000;
    }
    EXPECT_TRUE(drawn) << "nothing drawn after the resize";
    kill(program.Pid(), SIGTERM);
    EXPECT_EQ(program.WaitExit(), 128 + SIGTERM) << program.ErrorOutput();
    EXPECT_EQ(program.ErrorOutput(), "");
  }
}

// In a field at rest the cursor blinks, eight frames on and eight off, while the program sleeps
// until a key: the window turns the blink phases by itself, each at its frame, and the program's
// thread is not woken for any of them. A program woken for something that changes nothing
// (here a dump) and asleep again leaves the blink to the window at once: no phase goes by
// unshown.
TEST_F(WindowProgramTest, AFieldAtRestBlinksWithoutWakingTheProgram) {
  WindowProgram& program = Start();
  Snapshot s;
  ASSERT_TRUE(ToFirstField(s));
  // Past the dump's own wake-up and the page's last pictures.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  program.Command("presents");
  const uint64_t before = Passes();
  const std::vector<Presented> log = Blinks(6);
  const uint64_t after = Passes();
  ASSERT_GE(log.size(), 6u) << "the cursor did not blink";
  for (const Presented& p : log) EXPECT_EQ(p.Frame % 8, 0u) << p.Frame;
  for (size_t i = 1; i < log.size(); ++i) EXPECT_EQ(log[i].Frame, log[i - 1].Frame + 8);
  EXPECT_EQ(after, before) << "the program woke " << after - before << " times for " << log.size()
                           << " blink phases";

  ASSERT_TRUE(program.Dump(s));
  // Left alone a while: a command would wake the window's thread.
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  const std::vector<Presented> since = Blinks(6);
  ASSERT_GE(since.size(), 6u) << "the cursor did not blink after the dump";
  for (size_t i = 1; i < since.size(); ++i)
    EXPECT_LE(since[i].Frame / 8, since[i - 1].Frame / 8 + 1)
        << "phases unshown between frames " << since[i - 1].Frame << " and " << since[i].Frame;
  program.Command("close");
  EXPECT_EQ(program.WaitExit(), 1) << program.ErrorOutput();
}

// On SDL's software renderer a blink phase sends the cursor's cell alone to the X window, not
// the whole window, and the X server's screen then shows, pixel for pixel, what a whole present
// of that phase shows: each screen grabbed while the cursor blinks is the window of one of the
// two phases as a dump presented it whole. The window is wider than the picture (black bars) and
// the picture a scale of 4/3, so that the cell's pixels blend with their neighbours'.
TEST_F(WindowProgramTest, ABlinkSendsTheCursorsCellAloneAndTheScreenShowsIt) {
  WindowProgram& program = Start("veq-no-audio", "software");
  Snapshot s;
  ASSERT_TRUE(ToFirstField(s));
  ASSERT_EQ(program.Command("size 1000 720"), "ok");
  ASSERT_TRUE(program.WaitFor(
      [](const Snapshot& t) { return t.State.WindowW == 1000 && t.State.WindowH == 720; }, s,
      "the window at 1000 x 720"));
  ASSERT_EQ(s.State.PictureW, 960);
  // The page at rest: the same text and colours in two dumps half a second apart.
  Snapshot rest = s;
  for (int looks = 0; looks < 20; ++looks) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(program.Dump(s));
    if (SameScreen(s, rest)) break;
    rest = s;
  }
  ASSERT_TRUE(SameScreen(s, rest)) << "the page did not come to rest";
  // Each phase as a dump presents the window whole.
  Snapshot phase[2];  // the cursor off, on
  bool dumped[2] = {false, false};
  for (int dumps = 0; dumps < 200 && !(dumped[0] && dumped[1]); ++dumps) {
    ASSERT_TRUE(program.Dump(s));
    ASSERT_TRUE(SameScreen(s, rest)) << "the page changed at rest";
    const int on = (s.State.FrameNumber / pixels::kCursorBlinkFrames) % 2 == 0;
    if (!dumped[on]) phase[on] = s;
    dumped[on] = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(dumped[0] && dumped[1]) << "the dumps did not catch both blink phases";
  ASSERT_NE(phase[0].Window.Pixels, phase[1].Window.Pixels) << "the cursor does not show";
  windowtest::ScreenRect place;
  ASSERT_TRUE(windowtest::FindWindow(display_.Name(), "VeQ Application Generator", place));
  ASSERT_EQ(place.W, phase[0].Window.W);
  ASSERT_EQ(place.H, phase[0].Window.H);

  auto shows = [&](const Image& screen, const Image& window) {
    for (int y = 0; y < window.H; ++y)
      for (int x = 0; x < window.W; ++x)
        if ((screen.At(place.X + x, place.Y + y) & 0xFFFFFF) != (window.At(x, y) & 0xFFFFFF))
          return false;
    return true;
  };
  int shown[2] = {0, 0}, neither = 0;
  for (int grabs = 0; grabs < 500 && (shown[0] < 2 || shown[1] < 2); ++grabs) {
    const Image screen = windowtest::GrabScreen(display_.Name());
    ASSERT_GE(screen.W, place.X + place.W);
    ASSERT_GE(screen.H, place.Y + place.H);
    if (shows(screen, phase[0].Window))
      ++shown[0];
    else if (shows(screen, phase[1].Window))
      ++shown[1];
    else
      ++neither;
  }
  EXPECT_EQ(neither, 0) << "screens that showed neither phase";
  EXPECT_GE(shown[0], 2) << "the cursor never went off on the screen";
  EXPECT_GE(shown[1], 2) << "the cursor never came back on the screen";

  program.Command("presents");  // the log from here on: blinks alone, the dumps long past

  const std::vector<Presented> log = Blinks(4);
  ASSERT_GE(log.size(), 4u) << "the cursor did not blink";
  // A cell of the picture and a few pixels around it.
  const int64_t cell = (s.State.PictureW / 80 + 6) * (s.State.PictureH / 25 + 4);
  for (const Presented& p : log) {
    EXPECT_GT(p.Pixels, 0) << p.Frame;
    EXPECT_LE(p.Pixels, cell) << "frame " << p.Frame << " of a window of "
                              << int64_t{place.W} * place.H << " pixels";
  }
  program.Command("close");
  EXPECT_EQ(program.WaitExit(), 1) << program.ErrorOutput();
}

// The seven screens on the road of one application, each written as a PNG into the build
// folder. The form is filled in with "1" for every field (a field that refuses it gets "A").
TEST_F(WindowProgramTest, SevenScreensAsTheWindowShowsThem) {
  WindowProgram& program = Start("dummy");  // a sound device that plays nothing
  std::filesystem::create_directories(VEQ_SCREENSHOT_DIR);
  Snapshot s;
  int shot = 0;
  auto Save = [&](const char* name) {
    const std::string path =
        std::string(VEQ_SCREENSHOT_DIR) + "/" + std::to_string(++shot) + "-" + name + ".png";
    EXPECT_TRUE(windowtest::WritePng(path, s.Window)) << path;
    const std::vector<std::string> wrong = WrongCells(s);
    EXPECT_TRUE(wrong.empty()) << name << ": " << FirstFew(wrong);
  };
  // Waits until the screen shows most of the image, faded in and no longer changing.
  auto ShowsImage = [](const ScreenImage& image, int cells) {
    auto previous = std::make_shared<std::vector<uint8_t>>();
    return [&image, cells, previous](const Snapshot& t) {
      std::vector<uint8_t> text(t.State.Text, t.State.Text + 4000);
      const bool steady = text == *previous;
      *previous = text;
      return steady && MatchingCells(t, image) >= cells && FadedIn(t);
    };
  };
  ASSERT_TRUE(program.WaitFor(ShowsImage(TitleScreen, 2000), s, "the title page"));
  Save("title");
  ASSERT_TRUE(PressUntil("Return", ShowsImage(MainMenuScreen, 1900), s, "the main menu"));
  // The menus follow the pointer, which starts over the first item: it is moved out of the way.
  program.Command("move 0 0");
  ASSERT_TRUE(program.WaitFor(
      [](const Snapshot& t) {
        return t.State.MouseX == 0 && t.State.MouseY == 0 && t.Char(0, 0) == 208;
      },
      s, "the pointer in the corner"));
  Save("main-menu");
  ASSERT_TRUE(PressUntil("Return", ShowsImage(AboutScreen, 1200), s, "the About page"));
  Save("about");
  ASSERT_TRUE(PressUntil("Return", ShowsImage(MainMenuScreen, 1900), s, "the main menu again"));
  program.Command("key Down");
  ASSERT_TRUE(PressUntil("Return", ShowsImage(PositionMenuScreen, 1800), s, "the position menu"));
  Save("position-menu");
  program.Command("key Down");
  program.Command("key Down");
  ASSERT_TRUE(PressUntil(
      "Return",
      [](const Snapshot& t) {
        return MatchingCells(t, FormScreen) > 1700 && FadedIn(t) && CursorShown(t) &&
               t.State.CursorRow == 13;
      },
      s, "the Coder form's first field"));
  Save("form");
  // The form has taken the mouse handling down: the window system's pointer is back.
  EXPECT_FALSE(s.State.HandlerInstalled);
  EXPECT_TRUE(s.State.SystemPointerShown);
  // The cursor: an underline on the field's cell, blinking eight frames on, eight off.
  {
    const int cx = s.State.CursorColumn * 9, cy = s.State.CursorRow * 16;
    const uint32_t fg = Foreground(s, s.State.CursorColumn, s.State.CursorRow);
    const bool on = (s.State.FrameNumber / 8) % 2 == 0;
    int wrong = 0;
    for (int line = 0; line < 16; ++line)
      for (int dot = 0; dot < 9; ++dot) {
        const bool cursor = on && (line == 13 || line == 14);
        const uint32_t expected = cursor ? fg : ExpectedPixel(s, cx + dot, cy + line);
        wrong += s.Frame.At(cx + dot, cy + line) != expected;
      }
    EXPECT_EQ(wrong, 0) << "frame " << s.State.FrameNumber;
  }

  for (int field = 0; field < 60 && MatchingCells(s, ThanksScreen) < 1900; ++field) {
    const int column = s.State.CursorColumn, row = s.State.CursorRow;
    auto next = [&](const Snapshot& t) {
      const bool same_field = t.State.CursorRow == row && (t.State.CursorColumn == column ||
                                                           t.State.CursorColumn == column + 1);
      return MatchingCells(t, ThanksScreen) >= 1900 || (CursorShown(t) && !same_field);
    };
    program.Command("type 1");
    program.Command("key Return");
    // A field still open without its "1" refused it and gets "A"; one that shows the "1" has
    // taken it and goes on in its own time, however loaded the machine.
    if (!program.WaitFor(next, s, "the next field", 2000, false) && s.Char(column, row) != '1') {
      program.Command("type A");
      program.Command("key Return");
    }
    ASSERT_TRUE(program.WaitFor(next, s, "the next field"));
  }
  ASSERT_TRUE(program.WaitFor(ShowsImage(ThanksScreen, 1900), s, "the thank-you page"));
  Save("thanks");
  ASSERT_TRUE(PressUntil("Return", ShowsImage(BoardScreen, 1900), s, "the board page"));
  Save("board");
  // The board page waits for a key or its 29.9 s in one sleep: nothing wakes the program there.
  {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const uint64_t before = Passes();
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    EXPECT_EQ(Passes(), before) << "the program woke on the board page at rest";
  }
  program.Command("key Return");
  EXPECT_EQ(program.WaitExit(), 0) << program.ErrorOutput();
  EXPECT_TRUE(std::filesystem::exists(program.Directory() + "/VEQ.APP"));
}

}  // namespace
