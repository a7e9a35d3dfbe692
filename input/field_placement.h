// Where a typed field goes: the label and frame drawn around it, and the field's first cell.
#pragma once

#include <cstdint>

#include "platform/short_string.h"

struct FieldPlace {
  uint8_t Column, Row;  // the field's first cell, from 1
};

// Moves the position so that the field, its label and its frame stay on the screen, draws the
// frame (style frame, 0 for none) and the label, and gives the cell where the field begins.
FieldPlace PlaceTypedField(uint8_t col, uint8_t row, uint8_t width, const String& label,
                           uint8_t frame);
