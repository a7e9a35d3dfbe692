// The position menu: eight buttons, one per position and QUiT.
#pragma once

#include <cstdint>

extern uint8_t PositionChoice;

// The menu until Esc, which returns with the screen faded in still showing the menu; a pressed
// button never returns.
void PositionMenu();
void ShowPositionMenu();
// The press of button PositionChoice, then its form and the finished application, or QUiT.
[[noreturn]] void PressButton();
