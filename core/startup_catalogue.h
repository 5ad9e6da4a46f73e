// Completion of the stream catalogue after it is loaded (start-up, and
// whenever the catalogue is reloaded or a line edited).
#pragma once

#include "astro/solar_month_table.h"

namespace kv2 {

class CKTABLE;

// Stream catalogue: the month/day columns M/D1, M/D2 and M/Dp ("%02d/%02d")
// of a line from its solar longitudes sol1, sol2 and solp in the year (empty
// when the year is outside the solar month table).
void completeStreamLine(CKTABLE& streams, int line, const SolarMonthTable& months, int year);
// Every present line from line 1 on is completed and takes part ("*" = 1);
// line 0 becomes the sporadic pseudo-stream "spo".
void completeStreamCatalogue(CKTABLE& streams, const SolarMonthTable& months, int year);

}  // namespace kv2
