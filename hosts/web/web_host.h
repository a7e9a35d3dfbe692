// The web host: the virtual PC in a web page. The page's clock; keys, pasted text and the
// pointer from the page's events; the picture composed as the window composes it but for the
// text cursor, which the page draws over it, at the PC's frame points and when the blink phase
// of blinking text turns, for the page to show at its next animation frame, with the text as it
// reads without the glyph pointer; the speaker as a square wave; the report offered as a
// download.
//
// Layer: a host (hosts/web), on the virtual PC and the pixels it shares with the window
// (hosts/pixels: the picture, its scaling, the keys), never on the window itself; built by its
// own emscripten build with the system into veqapp-web (programs/). The page's keys become the
// keys of the key table it shares with the window, and so the PC's.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>

#include "hosts/pixels/frame.h"
#include "hosts/pixels/picture.h"
#include "hosts/pixels/picture_schedule.h"
#include "hosts/web/browser_keys.h"
#include "hosts/web/page.h"
#include "platform/host.h"

namespace web {

// Pasted text is taken from the page in pieces of this many characters.
constexpr int kPastePiece = 1024;
// The name of the report the program writes, in the page's own (memory) file system.
constexpr const char* kReportName = "VEQ.APP";

// Writes into a copy of text memory the text as it reads without a pointer the system draws
// into it (its glyph pointer): what the page reads aloud.
using TextWithoutPointerFunction = void (*)(uint8_t* text);

class WebHost : public pc::Host {
 public:
  explicit WebHost(TextWithoutPointerFunction text_without_pointer);

  // Before every run: the page's state forgotten, the report that exists now taken as seen.
  void Begin();
  // After the program's end: its last picture shown and a report it wrote offered.
  void Finish();

  uint64_t NowMicros() override;
  void Wait(uint64_t deadline_micros) override;
  void Sound(uint16_t hz) override;
  pc::HostDate Today() override;
  void RuntimeError(int error_number, const char* message) override;

 private:
  void TakeEvents();
  void HandleEvent(const PageEvent& event);
  void Paste(const char32_t* text, int count);
  // The PC's beep for a key dropped because there is no room, and its end once its time is up.
  void Beep();
  void EndBeep();
  void Compose();
  void OfferReport();

  BrowserKeys keys_;
  // The picture as the window draws it, and in colours as the canvas takes it.
  pixels::IndexedPicture picture_{};
  pixels::PictureSources picture_sources_{};
  pixels::CellMask changed_{};
  pixels::PictureColours colours_{};
  bool coloured_ = false;
  std::array<uint32_t, pixels::kFramePixels> rgba_{};
  TextWithoutPointerFunction text_without_pointer_;
  std::array<uint8_t, pc::kTextBytes> reading_text_{};  // the text read aloud
  std::array<char32_t, kPastePiece> text_{};            // a pasted text as it arrives
  bool paste_cr_ = false;    // the last pasted character was CR (CR LF is one Enter)
  bool input_ = false;       // input delivered since the wait began
  uint16_t program_hz_ = 0;  // the program's own tone, heard again after a beep
  bool beeping_ = false;
  uint64_t beep_until_ = 0;
  pixels::PictureSchedule schedule_;
  pixels::FrameSources shown_{};
  uint64_t last_yield_ = 0;
  // The report as last seen: its identity and time of change.
  bool report_seen_ = false;
  ino_t report_inode_ = 0;
  int64_t report_changed_ = 0;
};

}  // namespace web
