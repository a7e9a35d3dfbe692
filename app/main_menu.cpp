// The main menu (About / Apply / QUiT), the About page and the menus' refusal chirp.
#include "app/main_menu.h"

#include "app/menu_input.h"
#include "app/position_menu.h"
#include "app/program_exits.h"
#include "input/key_reader.h"
#include "mouse/mouse_handler.h"
#include "platform/console.h"
#include "platform/machine.h"
#include "screen/palette_fader.h"
#include "screen/screen_images.h"
#include "screen/screen_writer.h"

VEQ_STATE uint8_t MenuChoice;
VEQ_STATE static PointerCell MainMenuPointer;

namespace {

// The highlight of each item, as wide as the columns 28 to 52 it covers.
constexpr const char* kHighlights[3] = {
    "        About VeQ        ",
    "          Apply          ",
    "          QUiT           ",
};
constexpr uint8_t kFirstItemRow = 13;
constexpr uint16_t kFirstMouseColumn = 27, kLastMouseColumn = 51;
constexpr uint16_t kFirstMouseRow = 12;

// The position menu, and after its Esc the main menu again with Apply highlighted.
void OpenPositionMenu() {
  PositionMenu();
  FadeOut();
  HidePointer();
  ShowMainMenu();
  ShowPointer();
  FadeIn();
}

bool OnItemColumns(const MouseEvent& event) {
  return event.Column >= kFirstMouseColumn && event.Column <= kLastMouseColumn;
}

void MenuKey() {
  LastKey = pc::ReadKey();
  switch (LastKey) {
    case 0:
      LastKey = pc::ReadKey();
      switch (LastKey) {
        case 75:  // Left
        case 77:  // Right
          MenuBeep();
          break;
        case 72:  // Up
          MenuChoice = MenuChoice == 1 ? 3 : static_cast<uint8_t>(MenuChoice - 1);
          ShowMainMenu();
          break;
        case 80:  // Down
          MenuChoice = MenuChoice == 3 ? 1 : static_cast<uint8_t>(MenuChoice + 1);
          ShowMainMenu();
          break;
        default:
          break;
      }
      break;
    case 27:
      QuitProgram();
    case 13:
      if (MenuChoice == 1) {
        ShowAbout();
      } else if (MenuChoice == 2) {
        OpenPositionMenu();
      } else {
        QuitProgram();
      }
      break;
    default:
      break;
  }
}

// The highlight follows the pointer over the items; a single press on the highlighted item
// opens it.
void MenuMouse() {
  GetMouseEvent(LastMouseEvent);
  if (HoverActs(LastMouseEvent, MainMenuPointer) && OnItemColumns(LastMouseEvent)) {
    for (uint8_t item = 1; item <= 3; ++item) {
      if (LastMouseEvent.Row == kFirstMouseRow + item - 1 && MenuChoice != item) {
        MenuChoice = item;
        ShowMainMenu();
      }
    }
  }
  if (!SinglePress(LastMouseEvent.EventBits) || !OnItemColumns(LastMouseEvent)) return;
  if (LastMouseEvent.Row == kFirstMouseRow && MenuChoice == 1) {
    ShowAbout();
  } else if (LastMouseEvent.Row == kFirstMouseRow + 1 && MenuChoice == 2) {
    OpenPositionMenu();
  } else if (LastMouseEvent.Row == kFirstMouseRow + 2 && MenuChoice == 3) {
    QuitProgram();
  }
}

}  // namespace

void MainMenu() {
  MainMenuPointer.Known = false;
  for (;;) {
    if (pc::KeyPressed()) MenuKey();
    MenuMouse();
  }
}

// The image is copied under the pointer, shown or not; the bracket puts a shown pointer back
// over the new image.
void ShowMainMenu() {
  BeginRedrawUnderPointer();
  ShowScreen(MainMenuScreen);
  WriteCentered(28, 52, static_cast<uint8_t>(kFirstItemRow + MenuChoice - 1), 14, 1,
                kHighlights[MenuChoice - 1]);
  EndRedrawUnderPointer();
}

void ShowAbout() {
  FadeOut();
  HidePointer();
  ShowScreen(AboutScreen);
  FadeIn();
  FlushKeyboard();
  LastKey = 0;
  for (;;) {
    bool done = false;
    if (pc::KeyPressed()) {
      pc::ReadKey();
      done = true;
    }
    GetMouseEvent(LastMouseEvent);
    if (SinglePress(LastMouseEvent.EventBits)) done = true;
    if (done) break;
  }
  FadeOut();
  ShowMainMenu();
  ShowPointer();
  FadeIn();
}
