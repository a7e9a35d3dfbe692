// The local date the real hosts give the PC: the host machine's calendar in its own time zone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/host.h"

namespace {

// Runs with TZ set to zone, then puts the process's zone back.
class LocalDateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    had_tz_ = tz != nullptr;
    if (had_tz_) saved_tz_ = tz;
  }
  void TearDown() override {
    if (had_tz_)
      setenv("TZ", saved_tz_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  static void Zone(const char* zone) {
    setenv("TZ", zone, 1);
    tzset();
  }
  bool had_tz_ = false;
  std::string saved_tz_;
};

TEST_F(LocalDateTest, IsTheCalendarDayOfTheHostsTimeZone) {
  struct Case {
    const char* Zone;
    long OffsetSeconds;  // east of Greenwich
  };
  const Case cases[] = {{"UTC0", 0}, {"AAA-14", 14 * 3600}, {"BBB12", -12 * 3600}};
  for (const Case& c : cases) {
    Zone(c.Zone);
    const std::time_t now = std::time(nullptr);
    const pc::HostDate date = pc::LocalDate();
    // The same moment in UTC, moved by the zone's offset by hand.
    const std::time_t shifted = now + c.OffsetSeconds;
    std::tm want{};
    gmtime_r(&shifted, &want);
    if (want.tm_hour == 23 && want.tm_min == 59) continue;  // at midnight's edge: no judgement
    EXPECT_EQ(date.Year, want.tm_year + 1900) << c.Zone;
    EXPECT_EQ(date.Month, want.tm_mon + 1) << c.Zone;
    EXPECT_EQ(date.Day, want.tm_mday) << c.Zone;
    EXPECT_EQ(date.Weekday, want.tm_wday) << c.Zone;
  }
}

TEST_F(LocalDateTest, ZonesADayApartGiveDaysADayApart) {
  Zone("AAA-13");
  const pc::HostDate ahead = pc::LocalDate();
  Zone("BBB11");
  const pc::HostDate behind = pc::LocalDate();
  // 24 hours apart: the weekdays always differ by one (Sunday after Saturday).
  EXPECT_EQ(ahead.Weekday, (behind.Weekday + 1) % 7);
  EXPECT_NE(ahead.Day, behind.Day);
}

}  // namespace
