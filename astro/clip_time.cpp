/*
 * Derives a clip's sidereal time and Julian Dates from its clock time; offset is clock minus UTC
 * in seconds, so 3600 takes 1/24 day off both the UT and TT dates.
 */
#include "astro/clip_time.h"

#include "astro/sidereal_time.h"

namespace kv2 {

void updateClipTime(const LeapSecondTable& leapSeconds, double stationLngDeg, ClipTime* t) {
  t->lstDeg = localSiderealTime(t->year, t->month, t->day, t->hour, t->minute, t->second, t->offset,
                                stationLngDeg);
  t->jdUt = mjdFromCalendar(t->year, t->month, t->day, t->hour, t->minute, t->second) + 2400000.5 -
            t->offset / 86400.0;
  t->mjdTt = ttMjdFromUtc(leapSeconds, t->year, t->month, t->day, t->hour, t->minute, t->second) -
             t->offset / 86400.0;
  t->jdTt = t->mjdTt + 2400000.5;
}

}  // namespace kv2
