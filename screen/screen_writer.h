// The direct screen writer: coloured text straight into text memory, cell by cell.
//
// Layer: the text screen (screen/, library veq_screen), on the virtual PC alone.
#pragma once

#include <cstdint>

#include "platform/short_string.h"

struct VideoStateRecord {
  uint16_t AdapterSegment;  // B000h for mode 7, else B800h
  uint16_t ScreenSegment;   // where every write goes; = AdapterSegment
  uint16_t ScreenOffset;    // 0
  uint8_t SnowCheck;        // 1 only on a colour adapter that is not an EGA or VGA
};
extern VideoStateRecord VideoState;

void InitScreenWriter();
// With interrupts already off: returns once the display is in a retrace where a cell can be
// touched without snow (any moment of a vertical retrace, or the start of a horizontal one).
void WaitForRetraceWindow();
uint8_t MakeAttr(uint8_t fore, uint8_t back);
String80 RepeatChar(uint8_t count, uint8_t ch);
void WriteAt(uint8_t col, uint8_t row, uint8_t attr, const String& text);
void WriteColored(uint8_t col, uint8_t row, uint8_t fore, uint8_t back, String80 text);
void WriteCentered(uint8_t left_col, uint8_t right_col, uint8_t row, uint8_t fore, uint8_t back,
                   String80 text);
void ClearBox(int16_t left, int16_t top, int16_t right, int16_t bottom, uint8_t fore, uint8_t back);
void DrawBox(int16_t left, int16_t top, int16_t right, int16_t bottom, uint8_t fore, uint8_t back,
             int16_t style);
void DrawFilledBox(int16_t left, int16_t top, int16_t right, int16_t bottom, uint8_t fore,
                   uint8_t back, int16_t style);
