// The main menu (About / Apply / QUiT) and the About page.
#pragma once

#include <cstdint>

extern uint8_t MenuChoice;

[[noreturn]] void MainMenu();
void ShowMainMenu();
void ShowAbout();
