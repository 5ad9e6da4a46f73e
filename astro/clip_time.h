// The time state of the clip that is loaded: its clock time and offset, and
// the sidereal time and Julian Dates derived from them.
#pragma once

#include "astro/time_scales.h"

namespace kv2 {

struct ClipTime {
  int year = 2000, month = 1, day = 1, hour = 0, minute = 0;
  float second = 0.0f;  // with fraction
  int offset = 0;       // clock - UTC, seconds
  double lstDeg = 0.0;  // local sidereal time at the station longitude, degrees
  double jdUt = 0.0;    // Julian Date, UTC
  double jdTt = 0.0;    // Julian Date, TT
  double mjdTt = 0.0;   // MJD, TT
};

// Sets lstDeg, jdUt, jdTt and mjdTt of a clip time for the station's east
// longitude (degrees). The leap second is looked up on the clock date.
void updateClipTime(const LeapSecondTable& leapSeconds, double stationLngDeg, ClipTime* time);

}  // namespace kv2
