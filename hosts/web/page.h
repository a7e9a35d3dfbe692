// What the page gives the web host: the functions of host_library.js, which hand each call to
// the page's own object (Module.veqHost) so that a test can stand in for the browser.
#pragma once

#include <cstdint>

namespace web {

// One input event of the page, as the page writes it into the host's record.
enum class EventKind : int32_t {
  None = 0,
  KeyDown = 1,
  KeyUp = 2,
  Pointer = 3,  // X, Y in pixels of the 720 x 400 picture; Buttons held (pc::kLeftButton ...)
  Paste = 4,    // the pasted text's X characters (Unicode) are in the text record
  Blur = 5,     // the page lost the keyboard
};

struct PageEvent {
  EventKind Kind;
  int32_t Modifiers;  // ModifierBit
  int32_t X, Y, Buttons;
  char Code[32];  // KeyboardEvent.code, UTF-8
  char Key[32];   // KeyboardEvent.key
};

}  // namespace web

extern "C" {
// Milliseconds on the page's clock (performance.now()).
double veq_page_now();
// Sleeps at most this long (infinity: until input comes); an input event ends the sleep early.
void veq_page_sleep(double ms);
// The next input event, or Kind None. A paste's characters go to text, at most capacity of
// them; the rest of a longer paste follows as further paste events.
void veq_page_take_event(web::PageEvent* event, char32_t* text, int32_t capacity);
// A new picture: 720 x 400 pixels as bytes R, G, B, A (a canvas's ImageData), valid until the
// next picture, drawn without the text cursor; the 4000 bytes of text memory it shows, and the
// same text as it reads without the system's glyph pointer; the 16 attribute colours it is drawn
// in (as the canvas's pixels hold them); the cursor's cell (from 0), whether it is shown and
// its first and last scan line in the 16 of a cell (the page draws it over the picture, in the
// cell's foreground colour, blinking every 8 frames); the virtual PC's frame number; whether the
// system draws its own pointer (the page hides its own then); the rectangle of the picture (in
// pixels) that differs from the last picture, of zero width when none does. What the page reads
// aloud is read from the reading text, the colours and the cursor.
void veq_page_frame(const uint8_t* rgba, const uint8_t* text, const uint8_t* reading_text,
                    const uint32_t* colours, int32_t cursor_column, int32_t cursor_row,
                    int32_t cursor_shown, int32_t cursor_first, int32_t cursor_last,
                    double frame_number, int32_t own_pointer, int32_t x, int32_t y, int32_t width,
                    int32_t height);
void veq_page_sound(int32_t hz);
// The report the program wrote, to be offered as a download.
void veq_page_report(const uint8_t* bytes, int32_t size);
void veq_page_error(const char* message);
}
