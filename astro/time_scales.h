// Calendar dates, Modified Julian Dates and the UTC -> TT step.
//
// MJD = JD - 2400000.5; J2000.0 (2000-01-01 12:00) is MJD 51544.5.
// Clock times carry an offset from UTC in seconds: clock = UTC + offset.
#pragma once

#include <vector>

namespace kv2 {

// MJD of a calendar date and time (Gregorian calendar).
// Inputs: year, month 1..12, day 1..31, hour, minute, second (with fraction).
// Output: MJD (days); defined for every int, so a damaged record or table
// cannot make it overflow. The classic integer formula: int(365.25 Y) + Y/400 - Y/100
// + int(30.59 (M - 2)) + D - 678912 with January and February counted as
// months 13 and 14 of the previous year.
double mjdFromCalendar(int year, int month, int day, int hour, int minute, float second);

// Days in a month of the Gregorian calendar: 28, 29, 30 or 31.
int daysInMonth(int year, int month);

// The MJDs that have a calendar date: some 270 million years either side
// of the origin, so that every year fits an int and the day number
// arithmetic cannot overflow.
inline constexpr double kMaxCalendarMjd = 1e11;

// Calendar date of an MJD: year, month, day of the day that holds the instant.
// An MJD that is not finite or lies beyond +-kMaxCalendarMjd gives 0, 0, 0.
void calendarFromMjd(double mjd, int* year, int* month, int* day);

// Calendar date and time of day of an MJD. A second within 0.001 of a whole
// number is rounded to it. An MJD without a calendar date (see
// calendarFromMjd) gives zero in every field.
void clockFromMjd(double mjd, int* year, int* month, int* day, int* hour, int* minute,
                  double* second);

// One row of the leap-second file: TAI - UTC = whole + fraction seconds from
// year-month-day 0h UTC on.
struct LeapSecondRow {
  int year = 0, month = 0, day = 0;
  int whole = 0;
  float fraction = 0.0f;
};

// TAI - UTC steps, latest first, closed by the sentinel (start 0, 10 s) that
// stands for every date before the first step.
struct LeapSecondTable {
  static constexpr int kMaxRows = 99;
  struct Entry {
    double startMjd = 0.0;
    float taiMinusUtc = 10.0f;
  };
  std::vector<Entry> entries{Entry{}};  // the sentinel alone until loaded
};

// What a caller reports when loadLeapSeconds refuses a list.
inline constexpr const char* kLeapSecondsInvalid = "ZUZa_LeapSec.csv invalid";

// Builds the table from rows in ascending date order (the last row becomes
// entry 0). Returns 1, or 0 for an empty list or more than 99 rows, which
// leaves the table as it was.
int loadLeapSeconds(const std::vector<LeapSecondRow>& rows, LeapSecondTable* table);

// TAI - UTC in seconds at a UTC MJD: the first entry, latest first, whose
// start is not later than mjd.
double taiMinusUtc(const LeapSecondTable& table, double mjdUtc);

// MJD in Terrestrial Time of a UTC calendar time: MJD + (TAI-UTC + 32.184 s).
double ttMjdFromUtc(const LeapSecondTable& table, int year, int month, int day, int hour,
                    int minute, float second);

}  // namespace kv2
