/*
 * Keeps a spun year, month and day a real calendar date, and derives a start date from local time
 * shifted by hours and days.
 */
#include "ui/clip_date_range.h"

#include "astro/time_scales.h"

namespace kv2 {

void fixDayAfterSpin(int& year, int& month, int& day, bool dayWasSteppedUp) {
  // A day of 31 stepped up in a 30-day month becomes the 1st of the next month, while 31 reached
  // by changing the month becomes the 30th.
  if (day <= daysInMonth(year, month)) return;
  if (dayWasSteppedUp) {
    day = 1;
    if (++month > 12) {
      month = 1;
      ++year;
    }
  } else {
    day = daysInMonth(year, month);
  }
}

void latestStartDate(std::time_t now, int hours, int days, int& year, int& month, int& day) {
  std::tm local{};
  localtime_r(&now, &local);
  local.tm_hour += hours;
  local.tm_mday -= days;
  // tm_isdst -1 lets mktime decide daylight saving, and its normalising carries a tm_hour of 26
  // into the next day.
  local.tm_isdst = -1;
  std::mktime(&local);  // normalises the fields
  year = local.tm_year + 1900;
  month = local.tm_mon + 1;
  day = local.tm_mday;
}

}  // namespace kv2
