#include "hosts/web/web_host.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "hosts/pixels/layout.h"
#include "platform/clock.h"
#include "platform/cp437.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "platform/mouse_driver.h"

namespace web {
namespace {

// A busy program that never waits still lets the page show its pictures and take its events.
constexpr uint64_t kYieldMicros = 50000;

// A rectangle of the picture, in pixels.
struct PixelBox {
  int X, Y, W, H;
};

// The smallest rectangle of the picture, in pixels, that holds the changed cells; empty (zero
// width) when none changed.
PixelBox ChangedBox(const pixels::CellMask& changed) {
  int left = pixels::kColumns, right = -1, top = pixels::kRows, bottom = -1;
  for (int cell = 0; changed.Any && cell < pixels::kCells; ++cell) {
    if (!changed.Cell[cell]) continue;
    const int col = cell % pixels::kColumns, row = cell / pixels::kColumns;
    left = std::min(left, col);
    right = std::max(right, col);
    top = std::min(top, row);
    bottom = std::max(bottom, row);
  }
  if (right < 0) return {};
  return {left * pixels::kCellWidth, top * pixels::kCellHeight,
          (right + 1 - left) * pixels::kCellWidth, (bottom + 1 - top) * pixels::kCellHeight};
}

}  // namespace

WebHost::WebHost(TextWithoutPointerFunction text_without_pointer)
    : keys_([this](pixels::PcKey key) {
        // A key typed while the PC's buffer is full is dropped with the BIOS's beep.
        if (!pc::PushKey(key.Character, key.ScanCode)) Beep();
        input_ = true;
      }),
      text_without_pointer_(text_without_pointer) {}

void WebHost::Begin() {
  keys_.Released();
  paste_cr_ = false;
  program_hz_ = 0;
  beeping_ = false;
  schedule_ = {};
  coloured_ = false;
  picture_sources_ = {};
  last_yield_ = NowMicros();
  struct stat st {};
  report_seen_ = stat(kReportName, &st) == 0;
  report_inode_ = report_seen_ ? st.st_ino : 0;
  report_changed_ = report_seen_ ? static_cast<int64_t>(st.st_mtime) : 0;
}

void WebHost::Finish() {
  Compose();
  OfferReport();
}

uint64_t WebHost::NowMicros() {
  return static_cast<uint64_t>(veq_page_now() * 1000.0);
}

void WebHost::Compose() {
  const pc::Display frame = pc::CurrentDisplay();
  // The cursor is the page's own element over the picture, which blinks it without drawing:
  // the picture is composed without it, and is composed again for a blink phase only where
  // text blinks.
  pc::Display without_cursor = frame;
  without_cursor.Cursor.StartLine = 0x20;
  const bool blinks = pixels::UpdatePicture(without_cursor, picture_, picture_sources_, changed_);
  // The window's colours with their bytes in the canvas's order (red, green, blue, alpha in
  // memory, as 0xAABBGGRR on WebAssembly's little-endian memory): the picture is coloured
  // straight into the canvas's pixels. A new colour colours it all again, a changed cell its
  // own rectangle; the page puts on the canvas what was coloured.
  const pixels::PictureColours rgb = pixels::ColoursOf(frame);
  pixels::PictureColours canvas{};
  for (int i = 0; i < 16; ++i) {
    const uint32_t c = rgb.Rgb[i];
    canvas.Rgb[i] = 0xFF000000u | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
  }
  PixelBox box = ChangedBox(changed_);
  if (!coloured_ || !(canvas == colours_)) {
    pixels::ColourPicture(picture_, canvas, rgba_.data());
    colours_ = canvas;
    coloured_ = true;
    box = {0, 0, pixels::kFrameWidth, pixels::kFrameHeight};
  } else {
    for (int y = box.Y; y < box.Y + box.H; ++y) {
      for (int x = box.X; x < box.X + box.W; ++x) {
        const int at = y * pixels::kFrameWidth + x;
        rgba_[at] = canvas.Rgb[picture_.Dots[at]];
      }
    }
  }
  pixels::CopySources(frame, shown_);
  schedule_.Composed(frame.FrameNumber, blinks);
  const pixels::CursorLines cursor =
      pixels::CursorScanLines(frame.Cursor.StartLine, frame.Cursor.EndLine, frame.CharHeight);
  std::copy_n(frame.Text, reading_text_.size(), reading_text_.begin());
  text_without_pointer_(reading_text_.data());
  veq_page_frame(reinterpret_cast<const uint8_t*>(rgba_.data()), frame.Text, reading_text_.data(),
                 colours_.Rgb, frame.Cursor.Column, frame.Cursor.Row, cursor.Visible ? 1 : 0,
                 cursor.First, cursor.Last, static_cast<double>(frame.FrameNumber),
                 pc::MouseHandlerInstalled() ? 1 : 0, box.X, box.Y, box.W, box.H);
}

void WebHost::Wait(uint64_t deadline_micros) {
  input_ = false;
  // A frame point: what changed since the last picture is composed now, or, when a picture was
  // composed in this frame already, at the start of the next one. An unchanged picture is
  // composed again only when its blink phase turns.
  if (schedule_.DueAtFramePoint(pc::FrameNumber(),
                                !pixels::SameSources(pc::CurrentDisplay(), shown_)))
    Compose();
  OfferReport();

  for (;;) {
    TakeEvents();
    EndBeep();
    if (input_) return;
    const uint64_t now = NowMicros();
    const uint64_t next = schedule_.NextFrame();
    const uint64_t compose_at = next == pixels::kNoFrame ? UINT64_MAX : pc::HostMicrosOfFrame(next);
    if (compose_at <= now) {
      Compose();
      continue;
    }
    if (now >= deadline_micros) {
      if (now - last_yield_ < kYieldMicros) return;
      veq_page_sleep(0);  // the page's turn
      last_yield_ = NowMicros();
      continue;
    }
    const uint64_t wake =
        std::min({deadline_micros, compose_at, beeping_ ? beep_until_ : pc::kNoDeadline});
    // With no time to wake at, the page wakes the program when input comes.
    veq_page_sleep(wake == pc::kNoDeadline ? HUGE_VAL : static_cast<double>(wake - now) / 1000.0);
    last_yield_ = NowMicros();
  }
}

void WebHost::TakeEvents() {
  for (;;) {
    PageEvent event{};
    veq_page_take_event(&event, text_.data(), kPastePiece);
    if (event.Kind == EventKind::None) return;
    HandleEvent(event);
  }
}

void WebHost::HandleEvent(const PageEvent& event) {
  switch (event.Kind) {
    case EventKind::KeyDown:
      keys_.KeyDown(event.Code, event.Key, static_cast<uint32_t>(event.Modifiers));
      pc::SetShiftFlags(keys_.ShiftFlags());
      input_ = true;
      return;
    case EventKind::KeyUp:
      keys_.KeyUp(event.Code, event.Key, static_cast<uint32_t>(event.Modifiers));
      pc::SetShiftFlags(keys_.ShiftFlags());
      input_ = true;
      return;
    case EventKind::Pointer: {
      const pixels::ScreenPoint p = pixels::PointerOnScreen(
          event.X, event.Y, {0, 0, pixels::kFrameWidth, pixels::kFrameHeight});
      pc::ReportPointer(p.X, p.Y, static_cast<uint8_t>(event.Buttons));
      input_ = true;
      return;
    }
    case EventKind::Paste:
      Paste(text_.data(), std::clamp(event.X, 0, kPastePiece));
      return;
    case EventKind::Blur:
      keys_.Released();
      pc::SetShiftFlags(keys_.ShiftFlags());
      input_ = true;
      return;
    case EventKind::None:
      return;
  }
}

// Pasted text is typed key by key as a terminal types a paste: a line end (CR, LF or CR LF) is
// Enter, a tab is Tab, other control characters are dropped, and text outside printable ASCII
// comes as the character every field refuses.
void WebHost::Paste(const char32_t* text, int count) {
  for (int i = 0; i < count; ++i) {
    const char32_t c = text[i];
    const bool after_cr = paste_cr_;
    paste_cr_ = c == U'\r';
    pixels::PcKey key{};
    if (c == U'\r' || (c == U'\n' && !after_cr)) {
      key = {13, 28};
    } else if (c == U'\t') {
      key = {9, 15};
    } else if (c < 0x20 || c == 0x7F) {
      continue;
    } else {
      const uint8_t character = pc::TypedCharacter(c);
      key = {character, pixels::ScanCodeOfCharacter(character)};
    }
    // Into the PC's paste queue, which a keyboard flush empties too; beyond it, dropped with
    // the beep.
    if (!pc::PushPastedKey(key.Character, key.ScanCode)) {
      Beep();
      return;
    }
    input_ = true;
  }
}

// The report is written to a temporary file and renamed over its name when whole: a new file
// there (or a newer one) is a new report.
void WebHost::OfferReport() {
  struct stat st {};
  if (stat(kReportName, &st) != 0) return;
  if (report_seen_ && st.st_ino == report_inode_ &&
      static_cast<int64_t>(st.st_mtime) == report_changed_)
    return;
  std::FILE* file = std::fopen(kReportName, "rb");
  if (!file) return;
  std::vector<uint8_t> bytes(static_cast<size_t>(st.st_size));
  const size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  report_seen_ = true;
  report_inode_ = st.st_ino;
  report_changed_ = static_cast<int64_t>(st.st_mtime);
  veq_page_report(bytes.data(), static_cast<int32_t>(got));
}

void WebHost::Sound(uint16_t hz) {
  program_hz_ = hz;
  if (!beeping_) veq_page_sound(hz);
}

// The beep sounds over the program's tone for its own length; the tone goes on after it.
void WebHost::Beep() {
  beep_until_ = NowMicros() + uint64_t{pc::kKeyDroppedMs} * 1000;
  if (beeping_) return;
  beeping_ = true;
  veq_page_sound(pc::kKeyDroppedHz);
}

void WebHost::EndBeep() {
  if (!beeping_ || NowMicros() < beep_until_) return;
  beeping_ = false;
  veq_page_sound(program_hz_);
}

pc::HostDate WebHost::Today() {
  return pc::LocalDate();
}

void WebHost::RuntimeError(int error_number, const char* message) {
  char text[320];
  std::snprintf(text, sizeof text, "Runtime error %d: %s", error_number, message);
  veq_page_error(text);
}

}  // namespace web
