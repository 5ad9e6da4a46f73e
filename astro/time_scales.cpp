#include "astro/time_scales.h"

#include <cmath>
#include <cstdint>

#include "core/storage/messages.h"

namespace kv2 {

double mjdFromCalendar(int year, int month, int day, int hour, int minute, float second) {
  // In 64 bits: a year or a month at the ends of int (a damaged file) must
  // not overflow when January and February move to the year before.
  std::int64_t y = year;
  std::int64_t m = month;
  if (m <= 2) {
    m += 12;
    y -= 1;
  }
  const std::int64_t whole =
      static_cast<std::int64_t>(365.25 * static_cast<double>(y)) + y / 400 - y / 100 +
      static_cast<std::int64_t>(30.59 * static_cast<double>(m - 2)) + day - 678912;
  return static_cast<double>(whole) +
         (hour + (minute + static_cast<double>(second) / 60.0) / 60.0) / 24.0;
}

int daysInMonth(int year, int month) {
  switch (month) {
    case 2:
      return (year % 4 == 0 && (year % 100 != 0 || year % 400 == 0)) ? 29 : 28;
    case 4:
    case 6:
    case 9:
    case 11:
      return 30;
    default:
      return 31;
  }
}

namespace {

// Whether the day of an MJD has a calendar date: finite and within the days
// whose year an int holds and whose day number the conversion cannot overflow.
bool hasCalendarDate(double mjd) { return std::fabs(mjd) <= kMaxCalendarMjd; }

// Division rounding down, so that the day number formula holds before its
// epoch (4713 BC) as it does after.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

void calendarFromMjd(double mjd, int* year, int* month, int* day) {
  if (!hasCalendarDate(mjd)) {
    *year = *month = *day = 0;
    return;
  }
  // Julian Day Number of the civil day (Fliegel and Van Flandern, 1968).
  std::int64_t l = static_cast<std::int64_t>(std::floor(mjd)) + 2400001 + 68569;
  const std::int64_t n = floorDiv(4 * l, 146097);
  l -= floorDiv(146097 * n + 3, 4);
  const std::int64_t i = floorDiv(4000 * (l + 1), 1461001);
  l = l - floorDiv(1461 * i, 4) + 31;
  const std::int64_t j = floorDiv(80 * l, 2447);
  *day = static_cast<int>(l - floorDiv(2447 * j, 80));
  l = floorDiv(j, 11);
  *month = static_cast<int>(j + 2 - 12 * l);
  *year = static_cast<int>(100 * (n - 49) + i + l);
}

void clockFromMjd(double mjd, int* year, int* month, int* day, int* hour, int* minute,
                  double* second) {
  if (!hasCalendarDate(mjd)) {
    *year = *month = *day = *hour = *minute = 0;
    *second = 0.0;
    return;
  }
  double dayStart = std::floor(mjd);
  double s = (mjd - dayStart) * 86400.0;
  // A time a hair below a whole second is that second; carrying it keeps
  // 23:59:59.9999 from printing as second 60.
  const double whole = std::floor(s + 0.5);
  if (std::fabs(s - whole) < 0.001) s = whole;
  if (s >= 86400.0) {
    s -= 86400.0;
    dayStart += 1.0;
  }
  calendarFromMjd(dayStart, year, month, day);
  *hour = static_cast<int>(s / 3600.0);
  *minute = static_cast<int>((s - 3600.0 * *hour) / 60.0);
  *second = s - 3600.0 * *hour - 60.0 * *minute;
}

int loadLeapSeconds(const std::vector<LeapSecondRow>& rows, LeapSecondTable* table) {
  if (rows.empty() || rows.size() > static_cast<size_t>(LeapSecondTable::kMaxRows)) return 0;
  table->entries.clear();
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
    LeapSecondTable::Entry entry;
    entry.startMjd = mjdFromCalendar(row->year, row->month, row->day, 0, 0, 0.0f);
    entry.taiMinusUtc = static_cast<float>(row->whole) + row->fraction;
    table->entries.push_back(entry);
  }
  table->entries.push_back(LeapSecondTable::Entry{});
  return 1;
}

double taiMinusUtc(const LeapSecondTable& table, double mjdUtc) {
  for (const auto& entry : table.entries)
    if (entry.startMjd <= mjdUtc) return entry.taiMinusUtc;
  return 10.0;  // before the sentinel: only reached with an empty table
}

double ttMjdFromUtc(const LeapSecondTable& table, int year, int month, int day, int hour,
                    int minute, float second) {
  const double mjd = mjdFromCalendar(year, month, day, hour, minute, second);
  return mjd + (taiMinusUtc(table, mjd) + 32.184) / 3600.0 / 24.0;
}

}  // namespace kv2
