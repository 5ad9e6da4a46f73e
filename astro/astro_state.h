// The astronomy state of the process: the leap-second list, the clip time,
// the solar month table, the cached precession matrix, the lens model's
// tables, the ground map and the map marks. The application state owns one
// instance; the routines themselves take what they need as arguments.
#pragma once

#include "astro/clip_time.h"
#include "astro/ground_map.h"
#include "astro/lens_model.h"
#include "astro/map_marks.h"
#include "astro/precession.h"
#include "astro/solar_month_table.h"
#include "astro/time_scales.h"

namespace kv2 {

class CKTABLE;

struct AstroState {
  LeapSecondTable leapSeconds;
  ClipTime clipTime;
  SolarMonthTable solarMonths;
  PrecessionMatrix precession;  // shared by both coordinate conversions
  LensTables lens;              // inner table RXY and the refraction tables
  GroundMap groundMap;
  MapMarks mapMarks;
};

// The rows of the loaded leap-second table (present lines, in file order).
std::vector<LeapSecondRow> leapSecondRowsFromTable(CKTABLE& table);

}  // namespace kv2
