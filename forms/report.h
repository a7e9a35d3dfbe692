// The report file VEQ.APP, and the check of a report received from elsewhere.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/short_string.h"

extern const char* const DayNames[7];     // "Sunday" .. "Saturday"
extern const char* const MonthNames[12];  // "January" .. "December"

String DateStamp();
void WriteReport(uint8_t position);

// What a report says of itself where it is one WriteReport could have written: line for line the
// header, the general section, its position's section and the footer, each answer within its
// bounds (at most 80 printable ASCII characters, "Yes" or "No", a plain decimal number that fits
// the record), every line ended by CR LF, nothing after the last. Handle points into the text.
struct ReportFacts {
  uint8_t Position = 0;
  std::string_view Handle;
};
bool ReadReport(std::string_view text, ReportFacts& facts);
