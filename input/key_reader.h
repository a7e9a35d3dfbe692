// Keys, extended keys and mouse moves as one stream of one-byte key codes.
#pragma once

#include <cstdint>

using KeyCode = uint8_t;

extern bool MouseKeys;
extern int16_t HorizontalDeadZone;

void KeyReaderStart();
KeyCode GetKey();
void WaitOrKey(int16_t ms);
