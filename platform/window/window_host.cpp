/*
 * Gives the virtual PC its clock, picture, input and sound on top of SDL. Wait is the centre: it
 * shows the picture when its sources changed or a blink phase turned, then sleeps on SDL's event
 * queue until input, a due picture or the deadline. HandleEvent passes keys and pointer on to the
 * PC and sets input_ to end the wait, or redraw_ to have the picture shown again. shown_ and
 * presented_frame_ remember the last picture, and the next is judged against them.
 */
#include "platform/window/window_host.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/mouse_driver.h"

namespace window {
namespace {

// A steady clock, so that setting the system's time cannot make the PC's time jump.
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

}  // namespace

WindowHost::WindowHost()
    : keys_([this](PcKey key) {
        // A key passed on here ends the wait through input_; the text event in HandleEvent does
        // not set it itself.
        pc::PushKey(key.Character, key.ScanCode);
        input_ = true;
      }),
      clock_start_(SteadyMicros()) {
  tzset();  // the time zone read now: the date's look-up later allocates nothing
}

WindowHost::~WindowHost() {
  // These let go of their SDL resources before SDL_Quit; the members' own destructors run only
  // after this body.
  control_.reset();
  speaker_.Close();
  video_.Close();
  SDL_Quit();
}

bool WindowHost::Open(std::string& error) {
  if (!video_.Open(error)) return false;
  speaker_.Open();  // no audio device: the speaker stays silent
  control_.reset(TestControl::FromEnvironment());
  SDL_StartTextInput();
  return true;
}

uint64_t WindowHost::NowMicros() {
  return SteadyMicros() - clock_start_;
}

uint64_t WindowHost::FrameStart(uint64_t frame) {
  const uint64_t now = NowMicros();
  const uint64_t machine_now = pc::NowMicros();
  // The difference between the two clocks, plus the frame's place in machine time. With now at
  // 5,000,000 and the machine at 4,990,000, frame n starts at 10,000 + n * kFrameMicros. The min
  // keeps the unsigned difference from wrapping when the machine's clock is ahead.
  return now - std::min(now, machine_now) + frame * pc::kFrameMicros;
}

void WindowHost::PresentNow(std::vector<uint32_t>* readback) {
  const TextFrame frame = MachineFrame();
  blinks_ = video_.Present(frame, readback);
  CopySources(frame, shown_);
  presented_frame_ = frame.FrameNumber;
  presented_ = true;
  redraw_ = false;
}

void WindowHost::Wait(uint64_t deadline_micros) {
  input_ = false;
  // The system draws its own pointer while its event handler is installed.
  video_.ShowSystemPointer(!pc::MouseHandlerInstalled());
  // A frame point: what changed since the last picture shows now, or, when a picture went out
  // in this frame already, at the start of the next one. An unchanged picture is drawn again
  // only when its blink phase turns.
  const uint64_t frame = pc::FrameNumber();
  bool pending = false;
  if (!presented_ || redraw_ || !SameSources(MachineFrame(), shown_)) {
    // A change in frame 70, when frame 70 already had its picture, waits for frame 71. A window
    // that needs repainting does not wait.
    pending = presented_ && frame == presented_frame_ && !redraw_;
    if (!pending) PresentNow();
  } else if (blinks_ && frame / kCursorBlinkFrames != presented_frame_ / kCursorBlinkFrames) {
    PresentNow();
  }
  if (hold_black_) HoldWhileBlack();

  for (;;) {
    DrainEvents();
    // Input goes first, even before a picture that is due; the next Wait finds the change again by
    // comparing sources.
    if (input_) return;
    const uint64_t now = NowMicros();
    // The largest value means that no picture is due, which leaves the deadline to decide the
    // sleep.
    uint64_t present_at = UINT64_MAX;
    if (redraw_) {
      present_at = now;
    } else if (pending) {
      present_at = FrameStart(presented_frame_ + 1);
    } else if (blinks_) {
      // The next phase boundary: if a phase had 16 frames, a picture from frame 37 would be due
      // again at (2 + 1) * 16 = 48.
      present_at = FrameStart((presented_frame_ / kCursorBlinkFrames + 1) * kCursorBlinkFrames);
    }
    // Checked before the deadline, so that a due picture is shown even when the time is up.
    if (present_at <= now) {
      PresentNow();
      pending = false;
      continue;
    }
    if (now >= deadline_micros) return;
    const uint64_t wake = std::min(deadline_micros, present_at);
    // Rounded up, since a wait of 0 ms would spin: 300 microseconds give (300 + 999) / 1000 = 1.
    // The cap of one second also keeps a distant deadline within an int.
    const int ms = static_cast<int>(std::min<uint64_t>((wake - now + 999) / 1000, 1000));
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, ms)) HandleEvent(event);
  }
}

void WindowHost::DrainEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) HandleEvent(event);
  // Runs on each pass of Wait's loop once the queue is empty, even when no event came.
  keys_.EndOfEvents();
}

void WindowHost::HandlePointer(int x, int y) {
  const ScreenPoint p = PointerOnScreen(x, y, video_.PictureInWindow());
  pc::ReportPointer(p.X, p.Y, buttons_);
  input_ = true;
}

void WindowHost::HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      // Closing the window ends the program at once, as closing its terminal would.
      throw pc::ProgramEnd{1};
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          throw pc::ProgramEnd{1};
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
          redraw_ = true;
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          // Modifier keys pressed or released while another window had the focus sent no events
          // here, so their state is asked for anew.
          pc::SetShiftFlags(keys_.ShiftFlags(static_cast<uint16_t>(SDL_GetModState())));
          break;
        default:
          break;
      }
      return;
    case SDL_KEYDOWN:
      // True means the key is the full-screen switch. It is kept from the program, and its repeats
      // are swallowed so that holding it switches once.
      if (keys_.KeyDown(event.key.keysym.sym, event.key.keysym.mod)) {
        if (!event.key.repeat) video_.ToggleFullScreen();
        return;
      }
      pc::SetShiftFlags(keys_.ShiftFlags(event.key.keysym.mod));
      input_ = true;
      return;
    case SDL_KEYUP:
      keys_.KeyUp(event.key.keysym.sym, event.key.keysym.mod);
      pc::SetShiftFlags(keys_.ShiftFlags(event.key.keysym.mod));
      input_ = true;
      return;
    case SDL_TEXTINPUT:
      keys_.Text(event.text.text);
      return;
    case SDL_MOUSEMOTION:
      HandlePointer(event.motion.x, event.motion.y);
      return;
    case SDL_MOUSEBUTTONDOWN:
      // Updated before HandlePointer, which reports buttons_ along with the position.
      buttons_ = static_cast<uint8_t>(buttons_ | ButtonBit(event.button.button));
      HandlePointer(event.button.x, event.button.y);
      return;
    case SDL_MOUSEBUTTONUP:
      buttons_ = static_cast<uint8_t>(buttons_ & ~ButtonBit(event.button.button));
      HandlePointer(event.button.x, event.button.y);
      return;
    default:
      // The event's number comes from a call, so it cannot be a case label.
      if (control_ && event.type == control_->WakeEvent()) RunTestCommands();
      return;
  }
}

pc::HostDate WindowHost::Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  pc::HostDate date;
  // tm_year counts from 1900 and tm_mon from 0: 95 and 0 become January 1995.
  date.Year = static_cast<uint16_t>(local.tm_year + 1900);
  date.Month = static_cast<uint8_t>(local.tm_mon + 1);
  date.Day = static_cast<uint8_t>(local.tm_mday);
  date.Weekday = static_cast<uint8_t>(local.tm_wday);
  return date;
}

void WindowHost::RuntimeError(int error_number, const char* message) {
  char text[320];
  // A longer message is cut to fit, with its terminating zero.
  std::snprintf(text, sizeof text, "Runtime error %d: %s", error_number, message);
  std::fprintf(stderr, "veqapp-window: %s\n", text);
  // The window closes with the program; the report stays on screen until it is read.
  if (!control_)
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "VeQ Application Generator", text, nullptr);
}

}  // namespace window
