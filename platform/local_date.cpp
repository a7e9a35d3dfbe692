/*
 * Reads the system time as local calendar fields and shifts the C library's year and month to the
 * ranges HostDate uses.
 */
#include <ctime>

#include "platform/host.h"

namespace pc {

HostDate LocalDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  HostDate date;
  date.Year = static_cast<uint16_t>(local.tm_year + 1900);
  date.Month = static_cast<uint8_t>(local.tm_mon + 1);
  date.Day = static_cast<uint8_t>(local.tm_mday);
  date.Weekday = static_cast<uint8_t>(local.tm_wday);
  return date;
}

}  // namespace pc
