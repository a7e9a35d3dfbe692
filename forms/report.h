// The report file VEQ.APP.
#pragma once

#include <cstdint>

#include "platform/short_string.h"

extern const char* const DayNames[7];     // "Sunday" .. "Saturday"
extern const char* const MonthNames[12];  // "January" .. "December"

String DateStamp();
void WriteReport(uint8_t position);
