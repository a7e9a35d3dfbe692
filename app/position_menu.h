// The position menu: eight buttons, one per position and QUiT.
#pragma once

#include <cstdint>

extern uint8_t PositionChoice;

void PositionMenu();
void ShowPositionMenu();
[[noreturn]] void PressButton();
