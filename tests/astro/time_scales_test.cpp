#include "astro/time_scales.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <tuple>

#include "astro/clip_time.h"
#include "astro/leap_second_rows.h"
#include "astro/sidereal_time.h"
#include "tests/support/recording_ui.h"

namespace kv2 {
namespace {

TEST(MjdFromCalendar, KnownDates) {
  struct Case {
    int y, mo, d, h, mi;
    float s;
    double mjd;
  } cases[] = {
      {2000, 1, 1, 12, 0, 0.0f, 51544.5},  // J2000.0
      {1858, 11, 17, 0, 0, 0.0f, 0.0},     // MJD origin
      {2000, 2, 29, 0, 0, 0.0f, 51603.0},  // leap day of a 400-year
      {1900, 3, 1, 0, 0, 0.0f, 15079.0},   // 1900 has no 29 February
      {2024, 8, 12, 18, 30, 45.5f, 60534.0 + (18 + (30 + 45.5 / 60) / 60) / 24},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(mjdFromCalendar(c.y, c.mo, c.d, c.h, c.mi, c.s), c.mjd, 1e-9)
        << c.y << "-" << c.mo << "-" << c.d;
}

TEST(DaysInMonth, LeapYearRules) {
  EXPECT_EQ(daysInMonth(2024, 2), 29);
  EXPECT_EQ(daysInMonth(2023, 2), 28);
  EXPECT_EQ(daysInMonth(1900, 2), 28);
  EXPECT_EQ(daysInMonth(2000, 2), 29);
  EXPECT_EQ(daysInMonth(2023, 4), 30);
  EXPECT_EQ(daysInMonth(2023, 11), 30);
  EXPECT_EQ(daysInMonth(2023, 12), 31);
}

TEST(CalendarFromMjd, InvertsMjdFromCalendarEveryDay1900To2099) {
  for (int y = 1900; y < 2100; ++y)
    for (int m = 1; m <= 12; ++m)
      for (int d = 1; d <= daysInMonth(y, m); ++d) {
        int yy, mm, dd;
        calendarFromMjd(mjdFromCalendar(y, m, d, 23, 59, 59.0f), &yy, &mm, &dd);
        ASSERT_EQ(yy * 10000 + mm * 100 + dd, y * 10000 + m * 100 + d);
      }
}

TEST(ClockFromMjd, SplitsTheDayAndRoundsNearWholeSeconds) {
  int y, mo, d, h, mi;
  double s;
  clockFromMjd(mjdFromCalendar(2021, 12, 14, 21, 7, 33.25f), &y, &mo, &d, &h, &mi, &s);
  EXPECT_EQ(y * 10000 + mo * 100 + d, 20211214);
  EXPECT_EQ(h, 21);
  EXPECT_EQ(mi, 7);
  EXPECT_NEAR(s, 33.25, 1e-4);
  // A hair below midnight carries into the next day instead of second 60.
  clockFromMjd(mjdFromCalendar(2021, 12, 31, 0, 0, 0.0f) + 1.0 - 1e-9, &y, &mo, &d, &h, &mi, &s);
  EXPECT_EQ(y * 10000 + mo * 100 + d, 20220101);
  EXPECT_EQ(h * 3600 + mi * 60, 0);
  EXPECT_EQ(s, 0.0);
}

TEST(LeapSeconds, TableOrderSentinelAndLookup) {
  LeapSecondTable table;
  loadLeapSeconds(builtInLeapSecondRows(), &table);
  ASSERT_EQ(table.entries.size(), builtInLeapSecondRows().size() + 1);
  EXPECT_EQ(table.entries.front().taiMinusUtc, 37.0f);  // the latest step first
  EXPECT_EQ(table.entries.back().startMjd, 0.0);
  EXPECT_EQ(table.entries.back().taiMinusUtc, 10.0f);
  const double s = 1.0 / 86400.0;
  // Before the first row: TAI - UTC = 10 s, TT = UTC + 42.184 s.
  EXPECT_NEAR(ttMjdFromUtc(table, 1960, 5, 1, 0, 0, 0.0f) - mjdFromCalendar(1960, 5, 1, 0, 0, 0),
              42.184 * s, 1e-9);
  // On a row's date at 0h the row already holds; a second before, the previous one.
  EXPECT_NEAR(ttMjdFromUtc(table, 2017, 1, 1, 0, 0, 0.0f) - mjdFromCalendar(2017, 1, 1, 0, 0, 0),
              69.184 * s, 1e-9);
  EXPECT_NEAR(ttMjdFromUtc(table, 2016, 12, 31, 23, 59, 59.0f) -
                  mjdFromCalendar(2016, 12, 31, 23, 59, 59.0f),
              68.184 * s, 1e-9);
}

TEST(LeapSeconds, FractionalValuesAddUp) {
  LeapSecondTable table;
  loadLeapSeconds({{1961, 1, 1, 1, 0.4228180f}}, &table);
  EXPECT_NEAR(taiMinusUtc(table, mjdFromCalendar(1965, 1, 1, 0, 0, 0)), 1.422818, 1e-6);
}

TEST(LeapSeconds, EmptyOrOverlongTableIsRefusedAndKeepsTheTable) {
  const std::vector<LeapSecondRow> empty;
  const std::vector<LeapSecondRow> overlong(100, LeapSecondRow{2000, 1, 1, 32, 0.0f});
  for (const auto* rows : {&empty, &overlong}) {
    test::ScopedRecordingUi ui;
    LeapSecondTable table;
    ASSERT_EQ(loadLeapSeconds(builtInLeapSecondRows(), &table), 1);
    const size_t loaded = table.entries.size();
    EXPECT_EQ(loadLeapSeconds(*rows, &table), 0);
    EXPECT_EQ(table.entries.size(), loaded);
    EXPECT_TRUE(ui.ui.messages.empty());
  }
  LeapSecondTable table;
  EXPECT_EQ(
      loadLeapSeconds(std::vector<LeapSecondRow>(99, LeapSecondRow{2000, 1, 1, 32, 0.0f}), &table),
      1);
  EXPECT_EQ(table.entries.size(), 100u);
}

TEST(SiderealTime, ClockOffsetCarriesAcrossDayAndYear) {
  // 2024-01-01 03:00:00.75 at UTC+9 is 2023-12-31 18:00:00.75 UTC.
  int y, mo, d, h, mi;
  double s;
  clockToUtc(2024, 1, 1, 3, 0, 0.75, 32400, &y, &mo, &d, &h, &mi, &s);
  EXPECT_EQ(y * 10000 + mo * 100 + d, 20231231);
  EXPECT_EQ(h, 18);
  EXPECT_EQ(mi, 0);
  EXPECT_NEAR(s, 0.75, 1e-12);
  // West of Greenwich the clock runs behind: 2024-02-28 22:00 at UTC-5 is 29 Feb 03:00.
  clockToUtc(2024, 2, 28, 22, 0, 0.0, -18000, &y, &mo, &d, &h, &mi, &s);
  EXPECT_EQ(y * 10000 + mo * 100 + d, 20240229);
  EXPECT_EQ(h, 3);
  EXPECT_NEAR(localSiderealTime(2024, 1, 1, 3, 0, 0.75, 32400, 139.0),
              std::fmod(greenwichSiderealTime(2023, 12, 31, 18, 0, 0.75) + 139.0, 360.0), 1e-9);
  // GMST at J2000.0: 18h 41m 50.548s.
  EXPECT_NEAR(greenwichSiderealTime(2000, 1, 1, 12, 0, 0.0), 280.46061837, 2e-6);
  const double lst = localSiderealTime(2000, 1, 1, 12, 0, 0.0, 0, -100.0);
  EXPECT_NEAR(lst, 180.46061837, 2e-6);
}

// The clock time comes from records and tables that may be damaged: no
// number makes a conversion loop (a second of "inf" used to step through
// 10^14 days) or overflow, and what cannot be a date says so.
TEST(TimeConversions, EndWithADefinedAnswerWhateverTheNumbers) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  int y, mo, d, h, mi;
  double s;
  // A second that is no number rides along; the rest is shifted by the offset.
  for (double second : {inf, -inf, nan}) {
    SCOPED_TRACE(second);
    clockToUtc(2024, 1, 1, 3, 0, second, 32400, &y, &mo, &d, &h, &mi, &s);
    EXPECT_EQ(y * 10000 + mo * 100 + d, 20231231);
    EXPECT_EQ(h * 100 + mi, 1800);
    EXPECT_FALSE(std::isfinite(s));
    EXPECT_FALSE(std::isfinite(localSiderealTime(2024, 1, 1, 3, 0, second, 32400, 139.0)));
  }
  // Finite but far beyond any calendar: no date.
  for (double second : {1e30, -1e30, 3.4e38}) {
    SCOPED_TRACE(second);
    clockToUtc(2024, 1, 1, 3, 0, second, 0, &y, &mo, &d, &h, &mi, &s);
    EXPECT_EQ(y * 10000 + mo * 100 + d, 0);
    EXPECT_TRUE(h >= 0 && h < 24 && mi >= 0 && mi < 60) << h << ":" << mi;
  }
  // The ends of int in every field carry through the calendar.
  clockToUtc(2024, 1, 1, INT_MAX, INT_MAX, 0.0, INT_MIN, &y, &mo, &d, &h, &mi, &s);
  const double days = (3600.0 * INT_MAX + 60.0 * INT_MAX - static_cast<double>(INT_MIN)) / 86400.0;
  int ey, emo, ed;
  calendarFromMjd(mjdFromCalendar(2024, 1, 1, 0, 0, 0.0f) + std::floor(days), &ey, &emo, &ed);
  // The year lies far beyond four digits, so the fields are compared one by one.
  EXPECT_EQ(std::tie(y, mo, d), std::tie(ey, emo, ed));
  EXPECT_GT(y, 2024);

  for (double mjd : {inf, -inf, nan, 1e300, -1e300, 2 * kMaxCalendarMjd}) {
    SCOPED_TRACE(mjd);
    clockFromMjd(mjd, &y, &mo, &d, &h, &mi, &s);
    EXPECT_EQ(y * 10000 + mo * 100 + d, 0);
    EXPECT_EQ(h * 100 + mi, 0);
    EXPECT_EQ(s, 0.0);
  }
  // At the ends of the calendar the year still fits and the date is one.
  for (double mjd : {kMaxCalendarMjd, -kMaxCalendarMjd}) {
    calendarFromMjd(mjd, &y, &mo, &d);
    EXPECT_TRUE(mo >= 1 && mo <= 12 && d >= 1 && d <= 31) << mjd;
    EXPECT_GT(std::abs(y), 100000000) << mjd;
  }
  // A year at the ends of int: January moves to the year before without
  // wrapping round to the other end.
  EXPECT_LT(mjdFromCalendar(INT_MIN, 1, 1, 0, 0, 0.0f), mjdFromCalendar(INT_MIN, 3, 1, 0, 0, 0.0f));
}

TEST(ClipTime, DerivedValuesFollowTheClockAndOffset) {
  LeapSecondTable table;
  loadLeapSeconds(builtInLeapSecondRows(), &table);
  ClipTime t;
  t.year = 2020;
  t.month = 8;
  t.day = 13;
  t.hour = 2;
  t.minute = 15;
  t.second = 30.5f;
  t.offset = 32400;
  updateClipTime(table, 139.0, &t);
  const double utcMjd = mjdFromCalendar(2020, 8, 12, 17, 15, 30.5f);
  EXPECT_NEAR(t.jdUt, utcMjd + 2400000.5, 1e-8);
  EXPECT_NEAR(t.mjdTt, utcMjd + 69.184 / 86400.0, 1e-8);
  EXPECT_NEAR(t.jdTt, t.mjdTt + 2400000.5, 1e-8);
  EXPECT_NEAR(t.lstDeg, localSiderealTime(2020, 8, 13, 2, 15, 30.5, 32400, 139.0), 1e-9);
}

}  // namespace
}  // namespace kv2
