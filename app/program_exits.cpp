// The two ways the program ends.
#include "app/program_exits.h"

#include "input/cursor.h"
#include "input/key_reader.h"
#include "mouse/mouse_handler.h"
#include "platform/console.h"
#include "screen/palette_fader.h"
#include "screen/screen_images.h"
#include "screen/screen_writer.h"

namespace {

constexpr const char* kQuitCredit =
    "VeQ Application Generator - thanks for dropping by, see you on the boards!";

}  // namespace

void QuitProgram() {
  if (MousePresent()) MouseShutdown();
  FadeOut();
  pc::SetTextColours(15, 0);
  pc::ClearScreen();
  pc::WriteLine(kQuitCredit);
  PlaceCursor(1, 24);
  FadeIn();
  CursorUnderline();
  pc::SetBreakCheck(true);
  pc::EndProgram(0);
}

void FinishApplication() {
  if (MousePresent()) MouseShutdown();
  CursorOff();
  FadeOut();
  ShowScreen(ThanksScreen);
  FadeIn();
  FlushKeyboard();
  // Only Enter leaves the thanks page; both characters of an extended key are read and dropped,
  // so a scan code never passes for Enter.
  for (;;) {
    uint8_t ch = pc::ReadKey();
    if (ch == 13) break;
    if (ch == 0) pc::ReadKey();
  }
  FadeOut();
  ShowScreen(BoardScreen);
  FadeIn();
  WaitOrKey(30000);
  FadeOut();
  pc::ClearScreen();
  FadeIn();
  PlaceCursor(1, 1);
  CursorUnderline();
  pc::SetBreakCheck(true);
  pc::EndProgram(0);
}
