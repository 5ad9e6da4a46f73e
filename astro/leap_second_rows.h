// The TAI - UTC steps announced by the IERS up to 2017-01-01, as rows of the
// leap-second file. Used where the program's ZUZa_LSec.csv is not at hand
// (kv2cli astro outside a program directory, tests).
#pragma once

#include <vector>

#include "astro/time_scales.h"

namespace kv2 {

const std::vector<LeapSecondRow>& builtInLeapSecondRows();

}  // namespace kv2
