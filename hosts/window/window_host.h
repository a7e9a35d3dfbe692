// The window host: the virtual PC in a window that looks like a VGA monitor. Real time; keys,
// text input and the mouse from the window; the speaker through the audio device.
//
// Two threads: the program runs on a thread of its own, the window (its events and the
// presenting of pictures) on the thread that opened it. At the PC's frame points, and whenever a
// blink phase turns, the program's thread brings the indexed picture up to date and hands it
// over; the window's thread scales what changed and presents it. So presenting, which waits for
// the display's vertical sync where there is one, never holds up the PC's own time. While the
// program sleeps until input, the window's thread turns the blink phases of the picture it was
// handed by itself, from the display that picture was drawn from: the program is not woken for
// a blink, and only the cells that blink are drawn again and presented (video.h).
//
// Layer: a host (hosts/window, library veq_window_host), on the virtual PC and the pixels it
// shares with the web page (hosts/pixels, library veq_pixels: the picture, its scaling, the keys);
// veqapp-window (programs/) runs the program on it. Its picture is drawn from the display snapshot
// (platform/display.h), its SDL keys mapped onto the PC's key table (platform/pc_keys.h).
#pragma once

#include <SDL.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "hosts/pixels/keys.h"
#include "hosts/pixels/picture.h"
#include "hosts/pixels/picture_schedule.h"
#include "hosts/window/speaker.h"
#include "hosts/window/video.h"
#include "platform/host.h"
#include "platform/machine.h"

namespace window {

// The name of the thread the program runs on (as /proc shows it).
constexpr const char* kProgramThreadName = "veq-program";

class WindowHost : public pc::Host {
 public:
  WindowHost();
  ~WindowHost() override;
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  // Opens the window (and the audio device, where there is one); false with the reason when
  // there is no display.
  bool Open(std::string& error);
  // Runs the program on its own thread while this thread shows the window; returns the
  // program's exit status.
  int Run(const pc::MachineConfig& config, void (*entry)());

  // The program's side.
  uint64_t NowMicros() override;
  void Wait(uint64_t deadline_micros) override;
  void Sound(uint16_t hz) override { speaker_.Sound(hz); }
  pc::HostDate Today() override;
  void RuntimeError(int error_number, const char* message) override;

 protected:
  // For a program built from this host with more to it (the tests' own program).
  // The window's thread: an event the window does not handle itself; true when taken.
  virtual bool OtherEvent(const SDL_Event&) { return false; }
  // The window's thread, right after a picture went out.
  virtual void AfterPresent() {}
  // The program's thread, in its waits, each time the window may have asked something.
  virtual void AtFramePoint() {}
  // Whether a run-time error is also shown in a message box.
  virtual bool ShowsErrorBox() const { return true; }
  // Whether the window's thread may sleep with no time-out while the program sleeps until
  // input: not when another thread of the program's own pushes events that must wake it.
  virtual bool WindowMaySleep() const { return true; }

  // The program's thread: brings the picture up to the machine now and hands it over; returns
  // the number of pictures handed over so far, this one included.
  uint64_t PublishPicture();
  // Any thread: wakes the program's wait so that it runs AtFramePoint.
  void WakeProgram();
  // The program's thread: blocks until WakeProgram or the time has passed.
  void SleepProgram(int ms);
  // The window's thread: presents the picture last shown again now, with the window's pixels
  // into readback.
  void PresentAgain(std::vector<uint32_t>* readback);
  // The window's thread: the picture last presented, and the frame it was taken at.
  const pixels::IndexedPicture& ShownPicture() const { return shown_picture_; }
  const pixels::PictureColours& ShownColours() const { return shown_colours_; }
  uint64_t ShownFrame() const { return shown_frame_; }
  uint64_t ShownSerial() const { return shown_serial_; }
  Video& TheVideo() { return video_; }
  // Any thread: the beeps for keys dropped from the PC's full buffer so far.
  uint32_t KeyBeeps() const { return speaker_.Beeps(); }

 private:
  // An event of the window for the program, with what only the window's thread can tell.
  struct InputEvent {
    SDL_Event Event;
    int ScreenX, ScreenY;  // a pointer event's place on the mouse driver's screen
    uint16_t Mods;         // the modifiers held, for a window that gains the focus
  };
  static constexpr int kInboxSize = 512;

  // A display snapshot kept whole (its text, font and DAC copied), with what the picture drawn
  // from it was drawn from and whether something on it blinks: the window's thread draws the
  // picture's blink phases from it.
  struct KeptDisplay {
    uint8_t Text[pc::kTextBytes];
    uint8_t Font[256 * 32];
    uint8_t Dac[768];
    pc::Display Display;  // its pointers into the copies above once Point is called
    pixels::PictureSources Sources;
    bool Blinks;
    void Keep(const pc::Display& display, const pixels::PictureSources& sources, bool blinks);
    void Point();
  };

  // The window's thread.
  void WindowEvent(const SDL_Event& event);
  // Whether the program sleeps until input with every picture it handed over taken (under
  // mutex_): what changes on the window is then the window's thread's alone.
  bool ProgramAtRest() const;
  // When the next blink phase of the picture shown turns (the host's time), while the program
  // sleeps until input and no new picture waits; UINT64_MAX when none is the window's to turn.
  uint64_t BlinkDue();
  // Turns the blink phases that are due and presents the cells that changed.
  void BlinkShown();
  void ToProgram(const SDL_Event& event, int screen_x = 0, int screen_y = 0, uint16_t mods = 0);
  void PresentPending();
  void WakeWindow();

  // The program's thread.
  void ProgramEvent(const InputEvent& input);

  Video video_;
  Speaker speaker_;
  uint32_t wake_event_ = 0;
  std::thread program_;
  uint64_t clock_start_ = 0;

  // Shared between the threads, under mutex_.
  std::mutex mutex_;
  std::condition_variable program_cv_;
  InputEvent inbox_[kInboxSize];
  int inbox_first_ = 0, inbox_count_ = 0;
  bool close_ = false;
  bool program_wake_ = false;
  bool program_asleep_ = false;      // the program waits for input alone; cleared by its waker
  bool window_sees_asleep_ = false;  // the window's thread last looked with the program asleep
  bool program_done_ = false;
  int exit_status_ = 0;
  pixels::IndexedPicture handed_picture_{};
  pixels::PictureColours handed_colours_{};
  pixels::CellMask handed_changed_{};
  uint64_t handed_frame_ = 0;
  uint64_t handed_serial_ = 0;
  bool handed_new_ = false;
  KeptDisplay handed_display_{};
  int fullscreen_toggles_ = 0;
  char error_text_[320] = "";  // a run-time error's report, shown once the program has ended
  std::atomic<bool> window_woken_{false};
  std::atomic<int> pointer_wanted_{1};

  // The window's thread alone.
  pixels::IndexedPicture shown_picture_{};
  pixels::PictureColours shown_colours_{};
  pixels::CellMask shown_changed_{};
  uint64_t shown_frame_ = 0;
  uint64_t shown_serial_ = 0;
  bool shown_any_ = false;
  KeptDisplay shown_display_{};  // what the picture shown was drawn from
  pixels::PictureSchedule blink_schedule_;
  // The cells the window's thread drew again by itself since the last picture it was handed,
  // which the program's next picture may not mark as changed.
  pixels::CellMask blinked_{};
  bool redraw_ = true;  // the whole picture again (exposed, resized)

  // The program's thread alone.
  pixels::KeyInput keys_;
  InputEvent taken_[kInboxSize];
  uint8_t buttons_ = 0;
  bool input_ = false;  // input delivered since the wait began
  pixels::PictureSchedule schedule_;
  pixels::FrameSources handed_sources_{};  // what the last picture was drawn from
  pixels::IndexedPicture picture_{};
  pixels::PictureSources picture_sources_{};
  pixels::CellMask changed_{};
};

}  // namespace window
