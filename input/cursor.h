// The text cursor through the video BIOS, and the screen's row count.
#pragma once

#include <cstdint>

extern uint8_t ScreenRows;

void CursorStart();
void PlaceCursor(uint8_t col, uint8_t row);
void GetCursor(uint8_t& col, uint8_t& row, uint8_t& start_line, uint8_t& end_line);
void SetCursorShape(uint8_t start_line, uint8_t end_line);
void CursorHalf();
void CursorUnderline();
void CursorOff();
