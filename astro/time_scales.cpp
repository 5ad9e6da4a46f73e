#include "astro/time_scales.h"

#include <cmath>

#include "core/storage/messages.h"

namespace kv2 {

double mjdFromCalendar(int year, int month, int day, int hour, int minute, float second) {
  int y = year;
  int m = month;
  if (m <= 2) {
    m += 12;
    y -= 1;
  }
  const double whole = static_cast<double>(static_cast<long>(365.25 * y) + y / 400 - y / 100 +
                                           static_cast<long>(30.59 * (m - 2)) + day - 678912);
  return whole + (hour + (minute + static_cast<double>(second) / 60.0) / 60.0) / 24.0;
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

void calendarFromMjd(double mjd, int* year, int* month, int* day) {
  // Julian Day Number of the civil day (Fliegel and Van Flandern, 1968).
  long l = static_cast<long>(std::floor(mjd)) + 2400001L + 68569L;
  const long n = 4 * l / 146097;
  l -= (146097 * n + 3) / 4;
  const long i = 4000 * (l + 1) / 1461001;
  l = l - 1461 * i / 4 + 31;
  const long j = 80 * l / 2447;
  *day = static_cast<int>(l - 2447 * j / 80);
  l = j / 11;
  *month = static_cast<int>(j + 2 - 12 * l);
  *year = static_cast<int>(100 * (n - 49) + i + l);
}

void clockFromMjd(double mjd, int* year, int* month, int* day, int* hour, int* minute,
                  double* second) {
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
