#include "astro/sidereal_time.h"

#include <cmath>

#include "astro/time_scales.h"

namespace kv2 {

double greenwichSiderealTime(int year, int month, int day, int hour, int minute, double second) {
  const double t =
      (mjdFromCalendar(year, month, day, 0, 0, 0.0f) + 2400000.5 - 2451545.0) / 36525.0;
  const double g = ((hour + minute / 60.0 + second / 3600.0) * 1.0027379093 + 6.697374558 +
                    2400.051336 * t + 0.000025862 * t * t) /
                   24.0;
  // The fraction of a turn, also before 2000 where g is negative.
  return (g - std::floor(g)) * 360.0;
}

void clockToUtc(int year, int month, int day, int hour, int minute, double second,
                int offsetSeconds, int* utcYear, int* utcMonth, int* utcDay, int* utcHour,
                int* utcMinute, double* utcSecond) {
  // Whole seconds of the day, shifted; the fraction rides along untouched. A
  // second that is no number has no whole part and rides along as it is.
  const double wholeSecond = std::isfinite(second) ? std::floor(second) : 0.0;
  const double fraction = second - wholeSecond;
  // Whole numbers in a double stay exact far beyond any clock time; the days
  // come out of a division, so the work is the same whatever the numbers.
  const double shifted = 3600.0 * hour + 60.0 * minute + wholeSecond - offsetSeconds;
  double s = std::fmod(shifted, 86400.0);  // exact, a whole number as shifted is
  if (s < 0) s += 86400.0;
  const double dayShift = std::round((shifted - s) / 86400.0);
  int y = year, m = month, d = day;
  if (dayShift != 0) {
    calendarFromMjd(mjdFromCalendar(year, month, day, 0, 0, 0.0f) + dayShift + 0.5, &y, &m, &d);
  }
  *utcYear = y;
  *utcMonth = m;
  *utcDay = d;
  *utcHour = static_cast<int>(s / 3600.0);
  *utcMinute = static_cast<int>(std::fmod(s, 3600.0) / 60.0);
  *utcSecond = std::fmod(s, 60.0) + fraction;
}

double localSiderealTime(int year, int month, int day, int hour, int minute, double second,
                         int offsetSeconds, double eastLongitudeDeg) {
  int y, m, d, h, mi;
  double s;
  clockToUtc(year, month, day, hour, minute, second, offsetSeconds, &y, &m, &d, &h, &mi, &s);
  double lst = greenwichSiderealTime(y, m, d, h, mi, s) + eastLongitudeDeg;
  if (lst > 360.0) lst -= 360.0;
  if (lst < 0.0) lst += 360.0;
  return lst;
}

}  // namespace kv2
