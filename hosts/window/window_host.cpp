#include "hosts/window/window_host.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hosts/window/sdl_keys.h"
#include "platform/clock.h"
#include "platform/exit_codes.h"
#include "platform/keyboard.h"
#include "platform/mouse_driver.h"

namespace window {
namespace {

uint64_t SteadyMicros() {
  using namespace std::chrono;
  return static_cast<uint64_t>(
      duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

uint8_t ButtonBit(uint8_t sdl_button) {
  switch (sdl_button) {
    case SDL_BUTTON_LEFT:
      return pc::kLeftButton;
    case SDL_BUTTON_RIGHT:
      return pc::kRightButton;
    case SDL_BUTTON_MIDDLE:
      return pc::kMiddleButton;
    default:
      return 0;
  }
}

// SDL makes SIGINT and SIGTERM a request to quit, which ends the program as a closed window
// does. The signal is noted on its way to SDL's handler, so that the program then ends with
// 128 + the signal, as every signal that ends it does.
volatile sig_atomic_t quit_signal = 0;
struct sigaction sdl_actions[2];  // SDL's own, for SIGINT and SIGTERM

void NoteQuitSignal(int sig) {
  quit_signal = sig;
  const struct sigaction& sdl = sdl_actions[sig == SIGTERM ? 1 : 0];
  if (sdl.sa_handler != SIG_DFL && sdl.sa_handler != SIG_IGN) sdl.sa_handler(sig);
}

void NoteQuitSignals() {
  const int signals[2] = {SIGINT, SIGTERM};
  for (int i = 0; i < 2; ++i) {
    sigaction(signals[i], nullptr, &sdl_actions[i]);
    // Where SDL left a signal alone, its default action already ends with 128 + it.
    if ((sdl_actions[i].sa_flags & SA_SIGINFO) || sdl_actions[i].sa_handler == SIG_DFL ||
        sdl_actions[i].sa_handler == SIG_IGN)
      continue;
    struct sigaction noted = sdl_actions[i];
    noted.sa_handler = NoteQuitSignal;
    sigaction(signals[i], &noted, nullptr);
  }
}

}  // namespace

WindowHost::WindowHost()
    : clock_start_(SteadyMicros()), keys_([this](pixels::PcKey key) {
        // A key typed while the PC's buffer is full is dropped with the BIOS's beep.
        if (!pc::PushKey(key.Character, key.ScanCode))
          speaker_.Beep(pc::kKeyDroppedHz, pc::kKeyDroppedMs);
        input_ = true;
      }) {
  tzset();  // the time zone read now: the date's look-up later allocates nothing
}

WindowHost::~WindowHost() {
  // The program still runs only when a library ends the process under it: the X library does
  // when the display goes away or the window is destroyed by another client. Waiting for the
  // program, asleep until input that will never come, would leave the process hanging for
  // ever; it ends at once, as for a closed window.
  if (program_.joinable()) std::_Exit(1);
  speaker_.Close();
  video_.Close();
  SDL_Quit();
}

bool WindowHost::Open(std::string& error) {
  // SDL's events first, which set its signal handlers: the quit signals are noted on their way
  // to them from before the window shows.
  if (SDL_InitSubSystem(SDL_INIT_EVENTS) == 0) NoteQuitSignals();
  if (!video_.Open(error)) return false;
  speaker_.Open();  // no audio device: the speaker stays silent
  wake_event_ = SDL_RegisterEvents(1);
  SDL_StartTextInput();
  return true;
}

// ---- The window's thread ----

int WindowHost::Run(const pc::MachineConfig& config, void (*entry)()) {
  program_ = std::thread([this, config, entry] {
    pthread_setname_np(pthread_self(), kProgramThreadName);
    const int status = pc::RunProgram(*this, config, entry);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      program_done_ = true;
      exit_status_ = status;
    }
    WakeWindow();
  });
  for (;;) {
    // While the program sleeps until input and every picture it handed over has gone out, only
    // the window system can bring news: this thread sleeps until it does. (Input it passes on
    // wakes the program, which then counts as awake at once.) Else it looks in at least twice
    // a second, as a wake-up sent from the program's thread may come late.
    bool program_asleep;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      program_asleep = ProgramAtRest();
      window_sees_asleep_ = program_asleep;
    }
    SDL_Event event;
    const uint64_t blink = program_asleep ? BlinkDue() : UINT64_MAX;
    const bool sleeps = program_asleep && !redraw_ && WindowMaySleep() && blink == UINT64_MAX;
    int timeout_ms = 500;
    if (blink != UINT64_MAX) {
      const uint64_t now = NowMicros();
      timeout_ms =
          blink <= now ? 0 : static_cast<int>(std::min<uint64_t>((blink - now + 999) / 1000, 500));
    }
    if (sleeps ? SDL_WaitEvent(&event) : SDL_WaitEventTimeout(&event, timeout_ms)) {
      do WindowEvent(event);
      while (SDL_PollEvent(&event));
    }
    window_woken_ = false;
    video_.ShowSystemPointer(pointer_wanted_.load() != 0);
    int toggles;
    bool done;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      toggles = fullscreen_toggles_;
      fullscreen_toggles_ = 0;
      done = program_done_;
    }
    for (; toggles > 0; --toggles) video_.ToggleFullScreen();
    if (done) break;
    PresentPending();
    BlinkShown();
  }
  program_.join();
  if (error_text_[0] && ShowsErrorBox())
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "VeQ Application Generator", error_text_,
                             nullptr);
  return quit_signal ? pc::kExitSignalBase + quit_signal : exit_status_;
}

void WindowHost::WakeWindow() {
  if (window_woken_.exchange(true)) return;
  SDL_Event wake{};
  wake.type = wake_event_;
  SDL_PushEvent(&wake);
}

void WindowHost::ToProgram(const SDL_Event& event, int screen_x, int screen_y, uint16_t mods) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // A program that takes no input for this long loses the oldest of it, as a PC would.
    if (inbox_count_ == kInboxSize) {
      inbox_first_ = (inbox_first_ + 1) % kInboxSize;
      --inbox_count_;
    }
    InputEvent& slot = inbox_[(inbox_first_ + inbox_count_++) % kInboxSize];
    program_asleep_ = false;
    slot.Event = event;
    slot.ScreenX = screen_x;
    slot.ScreenY = screen_y;
    slot.Mods = mods;
  }
  program_cv_.notify_one();
}

void WindowHost::WindowEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      // Closing the window ends the program at once, as closing its terminal would.
      {
        std::lock_guard<std::mutex> lock(mutex_);
        close_ = true;
        program_asleep_ = false;
      }
      program_cv_.notify_one();
      return;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE: {
          std::lock_guard<std::mutex> lock(mutex_);
          close_ = true;
          program_asleep_ = false;
          program_cv_.notify_one();
          break;
        }
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
          redraw_ = true;
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          ToProgram(event, 0, 0, static_cast<uint16_t>(SDL_GetModState()));
          break;
        default:
          break;
      }
      return;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
      ToProgram(event);
      return;
    case SDL_MOUSEMOTION: {
      const pixels::ScreenPoint p =
          pixels::PointerOnScreen(event.motion.x, event.motion.y, video_.PictureInWindow());
      ToProgram(event, p.X, p.Y);
      return;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const pixels::ScreenPoint p =
          pixels::PointerOnScreen(event.button.x, event.button.y, video_.PictureInWindow());
      ToProgram(event, p.X, p.Y);
      return;
    }
    default:
      if (event.type != wake_event_) OtherEvent(event);
      return;
  }
}

void WindowHost::PresentPending() {
  bool fresh = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (handed_new_) {
      std::memcpy(shown_picture_.Dots, handed_picture_.Dots, sizeof shown_picture_.Dots);
      shown_changed_.Add(handed_changed_);
      shown_changed_.Add(blinked_);
      blinked_.Clear();
      handed_changed_.Clear();
      shown_display_ = handed_display_;
      shown_display_.Point();
      blink_schedule_.Composed(handed_frame_, shown_display_.Blinks);
      shown_colours_ = handed_colours_;
      shown_frame_ = handed_frame_;
      shown_serial_ = handed_serial_;
      handed_new_ = false;
      shown_any_ = true;
      fresh = true;
    }
  }
  if (!shown_any_ || (!fresh && !redraw_)) return;
  video_.Present(shown_picture_, shown_colours_, shown_changed_, redraw_);
  shown_changed_.Clear();
  redraw_ = false;
  AfterPresent();
}

void WindowHost::KeptDisplay::Keep(const pc::Display& display,
                                   const pixels::PictureSources& sources, bool blinks) {
  std::memcpy(Text, display.Text, sizeof Text);
  std::memcpy(Font, display.Font, sizeof Font);
  std::memcpy(Dac, display.Dac, sizeof Dac);
  Display = display;
  Sources = sources;
  Blinks = blinks;
}

void WindowHost::KeptDisplay::Point() {
  Display.Text = Text;
  Display.Font = Font;
  Display.Dac = Dac;
}

bool WindowHost::ProgramAtRest() const {
  return program_asleep_ && !handed_new_ && !program_done_;
}

uint64_t WindowHost::BlinkDue() {
  if (!shown_any_) return UINT64_MAX;
  const uint64_t next = blink_schedule_.NextFrame();
  return next == pixels::kNoFrame ? UINT64_MAX : pc::HostMicrosOfFrame(next);
}

void WindowHost::BlinkShown() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!ProgramAtRest()) return;
  }
  const uint64_t due = BlinkDue();
  if (due == UINT64_MAX || NowMicros() < due) return;
  // The picture as the program would have drawn it now, had it been awake: in the blink phase of
  // this frame, from its first frame (a phase that went by unseen is not shown late).
  const uint64_t frame =
      std::max(blink_schedule_.NextFrame(),
               pc::FrameNumber() / pixels::kCursorBlinkFrames * pixels::kCursorBlinkFrames);
  shown_display_.Display.FrameNumber = frame;
  pixels::CellMask changed;
  shown_display_.Blinks = pixels::UpdatePicture(shown_display_.Display, shown_picture_,
                                                shown_display_.Sources, changed);
  blink_schedule_.Composed(frame, shown_display_.Blinks);
  if (!changed.Any) return;
  blinked_.Add(changed);
  shown_changed_.Add(changed);
  shown_frame_ = frame;
  video_.Present(shown_picture_, shown_colours_, shown_changed_, redraw_);
  shown_changed_.Clear();
  redraw_ = false;
  AfterPresent();
}

void WindowHost::PresentAgain(std::vector<uint32_t>* readback) {
  if (!shown_any_) return;
  video_.Present(shown_picture_, shown_colours_, shown_changed_, redraw_, readback);
  shown_changed_.Clear();
  redraw_ = false;
}

// ---- The program's thread ----

uint64_t WindowHost::NowMicros() {
  return SteadyMicros() - clock_start_;
}

uint64_t WindowHost::PublishPicture() {
  const pc::Display frame = pc::CurrentDisplay();
  const bool blinks = pixels::UpdatePicture(frame, picture_, picture_sources_, changed_);
  const pixels::PictureColours colours = pixels::ColoursOf(frame);
  pixels::CopySources(frame, handed_sources_);
  schedule_.Composed(frame.FrameNumber, blinks);
  uint64_t serial;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    std::memcpy(handed_picture_.Dots, picture_.Dots, sizeof picture_.Dots);
    handed_changed_.Add(changed_);
    handed_colours_ = colours;
    handed_frame_ = frame.FrameNumber;
    handed_display_.Keep(frame, picture_sources_, blinks);
    handed_new_ = true;
    serial = ++handed_serial_;
  }
  WakeWindow();
  return serial;
}

void WindowHost::WakeProgram() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    program_wake_ = true;
    program_asleep_ = false;
  }
  program_cv_.notify_one();
}

void WindowHost::SleepProgram(int ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  program_cv_.wait_for(lock, std::chrono::milliseconds(ms),
                       [this] { return program_wake_ || close_; });
  program_wake_ = false;
}

void WindowHost::Wait(uint64_t deadline_micros) {
  input_ = false;
  // The system draws its own pointer while its event handler is installed.
  pointer_wanted_ = !pc::MouseHandlerInstalled();
  // A frame point: what changed since the last picture goes out now, or, when a picture went
  // out in this frame already, at the start of the next one. An unchanged picture goes out
  // again only when its blink phase turns.
  if (schedule_.DueAtFramePoint(pc::FrameNumber(),
                                !pixels::SameSources(pc::CurrentDisplay(), handed_sources_)))
    PublishPicture();

  for (;;) {
    AtFramePoint();
    int count;
    bool close;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      count = inbox_count_;
      for (int i = 0; i < count; ++i) taken_[i] = inbox_[(inbox_first_ + i) % kInboxSize];
      inbox_first_ = (inbox_first_ + count) % kInboxSize;
      inbox_count_ = 0;
      close = close_;
    }
    if (close) throw pc::ProgramEnd{1};
    for (int i = 0; i < count; ++i) ProgramEvent(taken_[i]);
    if (count > 0) keys_.EndOfEvents();
    if (input_) return;

    const uint64_t now = NowMicros();
    // Waiting for input alone, the program leaves the blink phases of its last picture to the
    // window's thread: only a change of its own brings a picture.
    const uint64_t next = deadline_micros == pc::kNoDeadline && !schedule_.Pending()
                              ? pixels::kNoFrame
                              : schedule_.NextFrame();
    const uint64_t present_at = next == pixels::kNoFrame ? UINT64_MAX : pc::HostMicrosOfFrame(next);
    if (present_at <= now) {
      PublishPicture();
      continue;
    }
    if (now >= deadline_micros) return;
    const uint64_t wake = std::min(deadline_micros, present_at);
    const auto woken = [this] { return inbox_count_ > 0 || close_ || program_wake_; };
    std::unique_lock<std::mutex> lock(mutex_);
    if (wake == pc::kNoDeadline) {
      // Waiting for input alone (what blinks is the window's to turn): asleep until the window
      // sends some. Whoever wakes the program marks it awake. A window that last saw it awake
      // waits without the blink in mind: it is woken to take the blink over.
      program_asleep_ = true;
      if (!window_sees_asleep_) {
        lock.unlock();
        WakeWindow();
        lock.lock();
      }
      program_cv_.wait(lock, woken);
      program_asleep_ = false;
    } else {
      program_cv_.wait_for(lock, std::chrono::microseconds(wake - now), woken);
    }
    program_wake_ = false;
  }
}

void WindowHost::ProgramEvent(const InputEvent& input) {
  const SDL_Event& event = input.Event;
  switch (event.type) {
    case SDL_WINDOWEVENT:  // focus gained: the modifiers as they are now
      pc::SetShiftFlags(keys_.ShiftFlags(ModifiersOfSdl(input.Mods)));
      return;
    case SDL_KEYDOWN:
      if (keys_.KeyDown(KeyOfSdl(event.key.keysym.sym), ModifiersOfSdl(event.key.keysym.mod))) {
        if (!event.key.repeat) {
          std::lock_guard<std::mutex> lock(mutex_);
          ++fullscreen_toggles_;
        }
        WakeWindow();
        return;
      }
      pc::SetShiftFlags(keys_.ShiftFlags(ModifiersOfSdl(event.key.keysym.mod)));
      input_ = true;
      return;
    case SDL_KEYUP:
      keys_.KeyUp(KeyOfSdl(event.key.keysym.sym), ModifiersOfSdl(event.key.keysym.mod));
      pc::SetShiftFlags(keys_.ShiftFlags(ModifiersOfSdl(event.key.keysym.mod)));
      input_ = true;
      return;
    case SDL_TEXTINPUT:
      keys_.Text(event.text.text);
      return;
    case SDL_MOUSEBUTTONDOWN:
      buttons_ = static_cast<uint8_t>(buttons_ | ButtonBit(event.button.button));
      break;
    case SDL_MOUSEBUTTONUP:
      buttons_ = static_cast<uint8_t>(buttons_ & ~ButtonBit(event.button.button));
      break;
    default:
      break;
  }
  pc::ReportPointer(input.ScreenX, input.ScreenY, buttons_);
  input_ = true;
}

pc::HostDate WindowHost::Today() {
  return pc::LocalDate();
}

void WindowHost::RuntimeError(int error_number, const char* message) {
  // Shown by the window's thread once the program has ended; the report stays on screen
  // until it is read.
  std::snprintf(error_text_, sizeof error_text_, "Runtime error %d: %s", error_number, message);
  std::fprintf(stderr, "veqapp-window: %s\n", error_text_);
}

}  // namespace window
