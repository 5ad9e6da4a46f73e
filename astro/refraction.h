// Atmospheric refraction by a table of apparent elevations 0..90 degrees,
// scaled by the refraction constant (58.3" for the standard atmosphere).
#pragma once

#include <limits>

namespace kv2 {

struct RefractionTable {
  // Refraction rf[k] (deg) at apparent elevation k and the true elevation
  // tr[k] = k - rf[k]; entry 91 (refraction 0) lets the interpolation at 90
  // degrees read one step further.
  static constexpr int kSize = 92;
  double rf[kSize] = {};
  double tr[kSize] = {};
  // The constant the table was built for; NaN until the first build.
  double atc = std::numeric_limits<double>::quiet_NaN();
  long builds = 0;
};

// Builds the table for refraction constant atc (arcseconds): below 11 degrees
// the measured refraction of the standard atmosphere scaled by atc / 58.3,
// above it atc tan(zenith distance).
void buildRefractionTable(double atcArcsec, RefractionTable* table);

// Rebuilds the table when atc differs from the value it was built for.
void ensureRefractionTable(double atcArcsec, RefractionTable* table);

// Apparent elevation (deg) of a true elevation (deg) for constant atc, the
// inverse of trueFromApparentElevation; at 90 degrees and above the elevation
// is returned unchanged.
double apparentFromTrueElevation(RefractionTable* table, double atcArcsec, double trueElevDeg);

// True elevation (deg) of an apparent elevation (deg) for constant atc.
double trueFromApparentElevation(RefractionTable* table, double atcArcsec, double apparentElevDeg);

}  // namespace kv2
