// The position menu: eight buttons in a column, one for each position and one to quit. A
// pressed button sinks for a moment and then opens its form, after which the application is
// finished; Esc leaves the menu.
#include "app/position_menu.h"

#include "app/menu_input.h"
#include "app/program_exits.h"
#include "forms/forms.h"
#include "input/key_reader.h"
#include "mouse/mouse_handler.h"
#include "platform/console.h"
#include "platform/machine.h"
#include "screen/palette_fader.h"
#include "screen/screen_images.h"
#include "screen/screen_writer.h"

VEQ_STATE uint8_t PositionChoice;
VEQ_STATE static PointerCell PositionMenuPointer;

namespace {

constexpr uint8_t kButtons = 8;

// Each button's label and its first column; the label stands on row 3k - 1 of button k.
struct ButtonLabel {
  const char* Text;
  uint8_t Column;
};
constexpr ButtonLabel kLabels[kButtons] = {
    {"ANSi Artist", 13}, {"VGA Artist", 13}, {"Coder", 16},      {"Courier", 15},
    {"Literature", 13},  {"Musician", 14},   {"Dist. Site", 13}, {"QUiT", 16},
};

// Button k covers mouse rows 3k - 3 to 3k - 1 and mouse columns 10 to 24.
constexpr uint16_t kFirstMouseColumn = 10, kLastMouseColumn = 24;

uint8_t LabelRow(uint8_t button) {
  return static_cast<uint8_t>(3 * button - 1);
}

bool OnButtonColumns(const MouseEvent& event) {
  return event.Column >= kFirstMouseColumn && event.Column <= kLastMouseColumn;
}

bool OnButtonRows(const MouseEvent& event, uint8_t button) {
  return event.Row >= 3 * button - 3 && event.Row <= 3 * button - 1;
}

void MenuKey() {
  LastKey = pc::ReadKey();
  if (LastKey == 13) PressButton();
  if (LastKey != 0) return;
  LastKey = pc::ReadKey();
  switch (LastKey) {
    case 75:  // Left
    case 77:  // Right
      MenuBeep();
      break;
    case 72:  // Up
      PositionChoice = PositionChoice == 1 ? kButtons : static_cast<uint8_t>(PositionChoice - 1);
      ShowPositionMenu();
      break;
    case 80:  // Down
      PositionChoice = PositionChoice == kButtons ? 1 : static_cast<uint8_t>(PositionChoice + 1);
      ShowPositionMenu();
      break;
    default:
      break;
  }
}

// The selection follows the pointer over the buttons; a single press on the selected button
// presses it.
void MenuMouse() {
  GetMouseEvent(LastMouseEvent);
  if (HoverActs(LastMouseEvent, PositionMenuPointer) && OnButtonColumns(LastMouseEvent)) {
    for (uint8_t k = 1; k <= kButtons; ++k) {
      if (OnButtonRows(LastMouseEvent, k) && PositionChoice != k) {
        PositionChoice = k;
        ShowPositionMenu();
      }
    }
  }
  if (!SinglePress(LastMouseEvent.EventBits)) return;
  for (uint8_t k = 1; k <= kButtons; ++k) {
    if (OnButtonColumns(LastMouseEvent) && OnButtonRows(LastMouseEvent, k) && PositionChoice == k)
      PressButton();
  }
}

}  // namespace

// The image is copied under the pointer, shown or not; the bracket puts a shown pointer back
// over the new image.
void ShowPositionMenu() {
  BeginRedrawUnderPointer();
  ShowScreen(PositionMenuScreen);
  const ButtonLabel& label = kLabels[PositionChoice - 1];
  WriteColored(label.Column, LabelRow(PositionChoice), 14, 7, label.Text);
  EndRedrawUnderPointer();
}

void PositionMenu() {
  HidePointer();
  FadeOut();
  ShowScreen(PositionMenuScreen);
  FlushKeyboard();
  LastKey = 0;
  PositionChoice = 1;
  PositionMenuPointer.Known = false;
  ShowPositionMenu();
  FadeIn();
  if (MousePresent()) ShowPointer();
  // Esc ends the menu, also as the second character of an extended key.
  do {
    if (pc::KeyPressed()) MenuKey();
    MenuMouse();
  } while (LastKey != 27);
}

void PressButton() {
  const uint8_t r = LabelRow(PositionChoice);
  const String80 lower_edge = RepeatChar(15, 220);
  const String80 upper_edge = RepeatChar(15, 223);
  // Dark edges above and left, light below and right: the button looks pressed in. The edges
  // are written under the pointer, which stays on them.
  BeginRedrawUnderPointer();
  WriteColored(11, static_cast<uint8_t>(r - 1), 8, 0, lower_edge);
  WriteColored(11, r, 8, 7, "\xB1");
  WriteColored(25, r, 15, 7, "\xB1");
  WriteColored(11, static_cast<uint8_t>(r + 1), 15, 0, upper_edge);
  EndRedrawUnderPointer();
  pc::Delay(300);
  // And raised again, as the menu's picture draws it.
  BeginRedrawUnderPointer();
  WriteColored(11, static_cast<uint8_t>(r - 1), 15, 0, lower_edge);
  WriteColored(11, r, 15, 7, "\xB1");
  WriteColored(25, r, 8, 7, "\xB1");
  WriteColored(11, static_cast<uint8_t>(r + 1), 8, 0, upper_edge);
  EndRedrawUnderPointer();
  if (PositionChoice == kButtons) QuitProgram();
  RunForm(PositionChoice);
  FinishApplication();
}
