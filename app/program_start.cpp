// The start of a run: the preparation order, the start-up lines, the title page and its wait,
// then the main menu.
#include "app/program_start.h"

#include "app/main_menu.h"
#include "app/menu_input.h"
#include "app/program_exits.h"
#include "input/cursor.h"
#include "input/key_reader.h"
#include "input/line_editor.h"
#include "platform/console.h"
#include "platform/machine.h"
#include "platform/registers.h"
#include "screen/palette_fader.h"
#include "screen/screen_images.h"
#include "screen/screen_writer.h"

namespace {

constexpr const char* kTitleLine = "VeQ Application Generator 1.21";
constexpr const char* kStartCredit = "An application form for the VeQ ANSi & VGA art group";

// The subsystems that keep settings prepare them once, in this order. The console itself has
// been prepared by the machine before the program's entry.
void Prepare() {
  InitScreenWriter();
  KeyReaderStart();
  CursorStart();
  EditorStart();
  HorizontalDeadZone = 4;
}

// Passes over the keyboard and the mouse queue until a key (its first character only is read)
// or a queued button event ends the wait.
void TitleWait() {
  for (;;) {
    bool done = false;
    if (pc::KeyPressed()) {
      pc::ReadKey();
      done = true;
    }
    GetMouseEvent(LastMouseEvent);
    if (LastMouseEvent.EventBits != 0) done = true;
    if (done) return;
  }
}

}  // namespace

void VeqMain() {
  Prepare();
  StartUp();
  CursorOff();
  SavePalette();
  FadeOut();
  ShowScreen(TitleScreen);
  FadeIn();
  FlushKeyboard();
  TitleWait();
  FadeOut();
  LastKey = 0;
  MenuChoice = 1;
  ShowMainMenu();
  FadeIn();
  if (MousePresent()) ShowPointer();
  MainMenu();
}

void StartUp() {
  pc::SetBreakCheck(false);
  pc::SetTextColours(15, 0);
  pc::WriteLine(kTitleLine);
  pc::WriteLine(kStartCredit);
  MouseStart();
  if (MousePresent()) {
    HidePointer();
    pc::WriteLine("");
    pc::WriteLine("Microsoft compatible mouse detected!");
    pc::Delay(800);
  }
  EditorSettings.ReplaceOnFirstKey = true;
  EditorSettings.EscapeAccepted = false;
  EditorSettings.BeepOnError = true;
  EditorSettings.AllowEmptyNumber = false;
  EditorSettings.FieldFg = 14;
  EditorSettings.FieldBg = 1;
  EditorSettings.PadChar = 176;
  EditorSettings.MessageRow = 25;
}
