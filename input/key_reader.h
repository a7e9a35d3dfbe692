// Keys, extended keys and mouse moves as one stream of one-byte key codes.
#pragma once

#include <cstdint>

using KeyCode = uint8_t;

// The key codes the mouse gives: a move up, down, left or right, and the two clicks.
constexpr KeyCode kMouseUp = 128, kMouseDown = 129, kMouseLeft = 130, kMouseRight = 131;
constexpr KeyCode kRightClick = 132, kLeftClick = 133;

extern bool MouseKeys;
extern int16_t HorizontalDeadZone;

void KeyReaderStart();
KeyCode GetKey();
void WaitOrKey(int16_t ms);
// Discards every character waiting in the keyboard buffer, so that only keys pressed afterwards
// count: what the pages and the menus do before they wait for a key.
void FlushKeyboard();
