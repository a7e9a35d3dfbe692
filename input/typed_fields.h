// Typed fields (text, capitals, letters, yes/no, ranged numbers), their messages, and the text
// and screen-rectangle routines they use.
//
// Layer: field input (input/, library veq_input), on the screen and the virtual PC.
#pragma once

#include <cstdint>

#include "input/key_reader.h"
#include "platform/short_string.h"

void ReadText(uint8_t col, uint8_t row, uint8_t width, const String& label, uint8_t frame,
              String80& target);
void ReadCaps(uint8_t col, uint8_t row, uint8_t width, const String& label, uint8_t frame,
              String80& target);
void ReadLetters(uint8_t col, uint8_t row, uint8_t width, const String& label, uint8_t frame,
                 String80& target);
void ReadYesNo(uint8_t col, uint8_t row, const String& label, uint8_t frame, uint8_t& target);
void ReadNumber(uint8_t col, uint8_t row, uint8_t width, const String& label, uint8_t frame,
                int16_t& target, int16_t low, int16_t high);

uint8_t MessageRowFor(uint8_t field_row);
void ShowMessage(uint8_t col, uint8_t row, uint8_t fore, uint8_t back, const String& text,
                 KeyCode& key);
void ShowInvalidNumber(uint8_t row, KeyCode& key);
void ShowRangeError(uint8_t row, const String& lower, const String& upper, KeyCode& key);

String CenterPad(const String& text, uint8_t width, uint8_t fill);
String UpperCase(const String& text);
String IntToStr(int32_t value);

// Screen cells as 16-bit words (character in the low byte, attribute in the high byte).
void SaveRect(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint16_t* buffer);
void RestoreRect(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, const uint16_t* buffer);
void ReadScreenCells(uint16_t offset, uint16_t* buffer, uint16_t count);
void WriteScreenCells(const uint16_t* buffer, uint16_t offset, uint16_t count);
