/*
 * Tabulates the solar longitude at the first of each month for a range of years and turns a
 * longitude back into a date. Each row holds twelve slots from April to March of the same calendar
 * year. dateFromSolarLongitude picks the last slot whose longitude does not exceed x and estimates
 * the day from the mean solar motion. It then moves the date by a day where the longitude computed
 * for it disagrees.
 */
#include "astro/solar_month_table.h"

#include <algorithm>
#include <cmath>

#include "astro/sun_newcomb.h"
#include "astro/time_scales.h"

namespace kv2 {

void buildSolarMonthTable(SolarMonthTable* table) {
  for (int row = 0; row < SolarMonthTable::kYears; ++row) {
    const int year = SolarMonthTable::kFirstYear + row;
    for (int slot = 0; slot < 12; ++slot) {
      // Slot 0 is April, slot 8 December, and slots 9 to 11 are January to March.
      const int month = slot + 4 > 12 ? slot - 8 : slot + 4;
      const double mjd = mjdFromCalendar(year, month, 1, 0, 0, 0.0f);
      // mjd is indexed by calendar month, and longitude by slot.
      table->mjd[row][month - 1] = mjd;
      table->longitude[row][slot] = solarLongitude(mjd + 2400000.5);
    }
  }
  table->built = true;
}

int dateFromSolarLongitude(const SolarMonthTable& table, int year, double x, int* month, int* day) {
  const int row = year - SolarMonthTable::kFirstYear;
  // For an unbuilt table, a year outside the table or a longitude that is not finite, the function
  // returns 0 and leaves month and day untouched.
  if (!table.built || row < 0 || row >= SolarMonthTable::kYears || !std::isfinite(x)) return 0;
  if (x < 0.0 || x >= 360.0) {
    x = std::fmod(x, 360.0);
    if (x < 0.0) x += 360.0;
  }
  const auto& lon = table.longitude[row];
  int slot = 11;
  for (int s = 0; s < 12; ++s) {
    if (lon[s] > x) {
      // A longitude below April's value falls in the March slot.
      slot = s == 0 ? 11 : s - 1;
      break;
    }
  }
  int m = slot + 4;
  if (m > 12) m -= 12;
  int d = static_cast<int>((x - lon[slot]) / 360.0 * 365.25 + 1.0);
  // When x wrapped past 360 since the slot's longitude, it is unwrapped by a full turn before the
  // day is estimated.
  if (d < 1) d = static_cast<int>((x + 360.0 - lon[slot]) / 360.0 * 365.25 + 1.0);
  d = std::clamp(d, 1, daysInMonth(year, m));

  // The table step is a month; settle the day on the longitude itself.
  double mjd = mjdFromCalendar(year, m, d, 0, 0, 0.0f);
  double v = std::remainder(x - solarLongitude(mjd + 2400000.5), 360.0);
  // remainder keeps the difference within -180..180 degrees: a sun already past x moves the date a
  // day earlier, and a gap above 0.985 degrees, about one day's motion, moves it a day later.
  if (v < 0.0)
    mjd -= 1.0;
  else if (v > 0.985)
    mjd += 1.0;
  int y;
  calendarFromMjd(mjd, &y, &m, &d);
  *month = m;
  *day = d;
  return 1;
}

}  // namespace kv2
