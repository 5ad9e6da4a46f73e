// Sidereal time from UTC (taken as UT1) and from clock time.
#pragma once

namespace kv2 {

// Greenwich mean sidereal time of a UTC calendar time, degrees 0..360.
// GMST = 6.697374558 h + 2400.051336 h T + 0.000025862 h T^2 + 1.0027379093 UT,
// T in Julian centuries of the date's 0h from J2000.0 (Explanatory Supplement, 1961).
double greenwichSiderealTime(int year, int month, int day, int hour, int minute, double second);

// Converts a clock time (clock = UTC + offset seconds) to UTC with full
// calendar carry; the fraction of the second survives. No input makes it
// loop or overflow: a second that is not finite comes out as it went in (the
// rest is shifted by the offset alone), and a shift beyond the calendar's
// days (see calendarFromMjd) gives the date 0, 0, 0.
void clockToUtc(int year, int month, int day, int hour, int minute, double second,
                int offsetSeconds, int* utcYear, int* utcMonth, int* utcDay, int* utcHour,
                int* utcMinute, double* utcSecond);

// Local mean sidereal time of a clock time at an east longitude (degrees),
// degrees 0..360.
double localSiderealTime(int year, int month, int day, int hour, int minute, double second,
                         int offsetSeconds, double eastLongitudeDeg);

}  // namespace kv2
