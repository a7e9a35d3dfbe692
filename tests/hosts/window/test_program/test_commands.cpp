// The window tests' commands (see test_control.h): input as the window system would give it,
// and read-backs of the picture with the machine state it was drawn from. The commands come in
// on the window's thread; what needs the machine is done on the program's thread at its next
// frame point.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <vector>

#include "platform/memory.h"
#include "platform/mouse_driver.h"
#include "platform/vga.h"
#include "tests/hosts/window/test_program/test_window_host.h"

namespace window {
namespace {

bool WritePpm(const std::string& path, const uint32_t* pixels, int w, int h) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  std::fprintf(f, "P6\n%d %d\n255\n", w, h);
  std::vector<unsigned char> row(static_cast<size_t>(w) * 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const uint32_t p = pixels[static_cast<size_t>(y) * w + x];
      row[x * 3] = static_cast<unsigned char>(p >> 16);
      row[x * 3 + 1] = static_cast<unsigned char>(p >> 8);
      row[x * 3 + 2] = static_cast<unsigned char>(p);
    }
    std::fwrite(row.data(), 1, row.size(), f);
  }
  return std::fclose(f) == 0;
}

uint16_t ModifierOf(const std::string& word) {
  if (word == "shift") return KMOD_LSHIFT;
  if (word == "ctrl") return KMOD_LCTRL;
  if (word == "alt") return KMOD_LALT;
  if (word == "ralt") return KMOD_RALT;
  if (word == "num") return KMOD_NUM;
  return 0;
}

void PushKeyEvent(uint32_t type, SDL_Keycode key, uint16_t mods) {
  SDL_Event e{};
  e.type = type;
  e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.sym = key;
  e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
  e.key.keysym.mod = mods;
  SDL_PushEvent(&e);
}

void PushText(const std::string& utf8) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  std::strncpy(e.text.text, utf8.c_str(), sizeof e.text.text - 1);
  SDL_PushEvent(&e);
}

// Typing one character: its key goes down, its text comes, the key comes up. A character that
// no key of a US keyboard types comes as text alone, as from an input method.
void PushTyped(const std::string& utf8) {
  const unsigned char c = static_cast<unsigned char>(utf8[0]);
  if (utf8.size() != 1 || c < 32 || c > 126) {
    PushText(utf8);
    return;
  }
  const bool upper = c >= 'A' && c <= 'Z';
  const SDL_Keycode key = upper ? c + ('a' - 'A') : c;
  const uint16_t mods = upper ? KMOD_LSHIFT : 0;
  PushKeyEvent(SDL_KEYDOWN, key, mods);
  PushText(utf8);
  PushKeyEvent(SDL_KEYUP, key, mods);
}

}  // namespace

bool TestWindowHost::OpenControl() {
  control_.reset(TestControl::FromEnvironment());
  return control_ != nullptr;
}

bool TestWindowHost::OtherEvent(const SDL_Event& event) {
  if (!control_ || event.type != control_->WakeEvent()) return false;
  std::string line;
  while (control_->NextCommand(line)) RunTestCommand(line);
  // A captured picture may have gone out before it was marked as captured.
  AnswerDump();
  return true;
}

void TestWindowHost::RunTestCommand(const std::string& line) {
  std::istringstream in(line);
  std::string verb;
  in >> verb;
  if (verb == "type") {
    const std::string text = line.size() > 5 ? line.substr(5) : "";
    for (size_t i = 0; i < text.size();) {
      size_t n = 1;
      while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80) ++n;
      PushTyped(text.substr(i, n));
      i += n;
    }
  } else if (verb == "key") {
    std::string name, word;
    in >> name;
    uint16_t mods = 0;
    while (in >> word) mods = static_cast<uint16_t>(mods | ModifierOf(word));
    for (char& c : name)
      if (c == '_') c = ' ';  // "Keypad_8" names "Keypad 8"
    const SDL_Keycode key = SDL_GetKeyFromName(name.c_str());
    if (key == SDLK_UNKNOWN) {
      control_->Reply("error unknown key " + name);
      return;
    }
    PushKeyEvent(SDL_KEYDOWN, key, mods);
    PushKeyEvent(SDL_KEYUP, key, mods);
  } else if (verb == "move" || verb == "press" || verb == "release") {
    std::string button;
    if (verb != "move") in >> button;
    int x = 0, y = 0;
    in >> x >> y;
    SDL_Event e{};
    if (verb == "move") {
      e.type = SDL_MOUSEMOTION;
      e.motion.x = x;
      e.motion.y = y;
    } else {
      e.type = verb == "press" ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
      e.button.button = button == "right"    ? SDL_BUTTON_RIGHT
                        : button == "middle" ? SDL_BUTTON_MIDDLE
                                             : SDL_BUTTON_LEFT;
      e.button.state = verb == "press" ? SDL_PRESSED : SDL_RELEASED;
      e.button.x = x;
      e.button.y = y;
    }
    SDL_PushEvent(&e);
  } else if (verb == "size") {
    int w = 0, h = 0;
    in >> w >> h;
    TheVideo().SetWindowSize(w, h);
  } else if (verb == "dump") {
    std::string prefix;
    in >> prefix;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      dump_prefix_ = prefix;
      capture_wanted_ = true;
    }
    WakeProgram();
    return;  // answered once the picture of the captured state has gone out
  } else if (verb == "hold-black") {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      hold_black_ = true;
    }
    return;  // answered when the hold begins
  } else if (verb == "resume") {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      held_ = false;
    }
    WakeProgram();
  } else if (verb == "presents") {
    std::string reply = "presents";
    for (const Presented& p : presents_)
      reply += " " + std::to_string(p.Frame) + ":" + std::to_string(p.Micros) + ":" +
               std::to_string(p.Level) + ":" + std::to_string(p.Pixels);
    presents_.clear();
    control_->Reply(reply);
    return;
  } else if (verb == "passes") {
    control_->Reply("passes " + std::to_string(passes_.load()));
    return;
  } else if (verb == "close") {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&e);
    return;
  } else {
    control_->Reply("error unknown command " + verb);
    return;
  }
  control_->Reply("ok");
}

// The program's thread: what the window's thread asked for.
void TestWindowHost::AtFramePoint() {
  ++passes_;
  // A dump asked for while the last one was being answered has its wake-up taken by that
  // answer's wait, and a program waiting for input alone would sleep on past it: look again
  // until none is wanted.
  bool capture, hold;
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      capture = capture_wanted_;
      capture_wanted_ = false;
      hold = hold_black_;
    }
    if (!capture) break;
    CaptureState();
  }
  if (!hold) return;
  const uint8_t* dac = pc::DacColours();
  for (int i = 0; i < 768; ++i)
    if (dac[i]) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    hold_black_ = false;
    held_ = true;
  }
  control_->Reply("held");
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!held_) return;
      capture = capture_wanted_;
      capture_wanted_ = false;
    }
    if (capture) CaptureState();
    SleepProgram(20);
  }
}

// The program's thread: the machine's picture sources now, and the picture drawn from them.
void TestWindowHost::CaptureState() {
  const pc::Display frame = pc::CurrentDisplay();
  DumpedState state{};
  std::memcpy(state.Magic, "VEQWIN1", 8);
  std::memcpy(state.Text, frame.Text, sizeof state.Text);
  std::memcpy(state.Dac, frame.Dac, sizeof state.Dac);
  std::memcpy(state.Palette, frame.Palette, sizeof state.Palette);
  std::memcpy(state.Font, frame.Font, sizeof state.Font);
  state.CursorColumn = frame.Cursor.Column;
  state.CursorRow = frame.Cursor.Row;
  state.CursorStart = frame.Cursor.StartLine;
  state.CursorEnd = frame.Cursor.EndLine;
  state.CharHeight = frame.CharHeight;
  state.HandlerInstalled = pc::MouseHandlerInstalled();
  state.MouseX = pc::MouseDriverX();
  state.MouseY = pc::MouseDriverY();
  state.KeyBeeps = KeyBeeps();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    state_ = state;
    captured_ = false;
  }
  const uint64_t serial = PublishPicture();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    state_.Serial = serial;
    captured_ = true;
  }
  SDL_Event wake{};
  wake.type = control_->WakeEvent();
  SDL_PushEvent(&wake);
  // The program waits while the window shows and reads back this very picture, so that no
  // later one takes its place.
  for (int waited = 0; waited < 5000; waited += 5) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!captured_) return;
    }
    SleepProgram(5);
  }
}

// The window's thread: each picture presented goes into the log "presents" reads.
void TestWindowHost::AfterPresent() {
  if (presents_.size() < 20000) {
    uint32_t level = 0;
    for (uint32_t rgb : ShownColours().Rgb)
      level += (rgb >> 16 & 0xFF) + (rgb >> 8 & 0xFF) + (rgb & 0xFF);
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    presents_.push_back(
        {ShownFrame(),
         static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(now).count()),
         level, TheVideo().PresentedPixels()});
  }
  AnswerDump();
}

// The window's thread: once the captured picture has gone out, shows it once more to read the
// window back, and writes the dump.
void TestWindowHost::AnswerDump() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!captured_ || ShownSerial() < state_.Serial) return;
  }
  WriteDump();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    captured_ = false;
  }
  WakeProgram();
}

void TestWindowHost::WriteDump() {
  DumpedState state;
  std::string prefix;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    state = state_;
    prefix = dump_prefix_;
  }
  std::vector<uint32_t> shown;
  PresentAgain(&shown);
  int ow = 0, oh = 0;
  TheVideo().OutputSize(ow, oh);
  std::vector<uint32_t> frame(pixels::kFramePixels);
  pixels::ColourPicture(ShownPicture(), ShownColours(), frame.data());
  WritePpm(prefix + ".ppm", frame.data(), pixels::kFrameWidth, pixels::kFrameHeight);
  WritePpm(prefix + "-window.ppm", shown.data(), ow, oh);

  state.FrameNumber = ShownFrame();
  state.FullScreen = TheVideo().FullScreen();
  state.SystemPointerShown = SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE;
  const pixels::Rect picture = TheVideo().PictureInWindow();
  state.PictureX = picture.X;
  state.PictureY = picture.Y;
  state.PictureW = picture.W;
  state.PictureH = picture.H;
  const pixels::Size window_size = TheVideo().WindowSize();
  state.WindowW = window_size.W;
  state.WindowH = window_size.H;
  state.OutputW = ow;
  state.OutputH = oh;
  if (FILE* f = std::fopen((prefix + ".state").c_str(), "wb")) {
    std::fwrite(&state, sizeof state, 1, f);
    std::fclose(f);
  }
  control_->Reply("ok");
}

}  // namespace window
