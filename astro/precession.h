// Precession from the mean equator and equinox of J2000.0 to those of a date
// (Newcomb's angles zeta, z, theta; Explanatory Supplement, 1961), cached for
// the last date asked.
#pragma once

#include <limits>

namespace kv2 {

struct PrecessionMatrix {
  double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  // The date the matrix was built for; NaN matches no date, so the first use builds.
  double mjd = std::numeric_limits<double>::quiet_NaN();
  long builds = 0;  // how often the matrix was built (the cache is observable)
};

// Builds the matrix that turns J2000.0 unit vectors into mean-of-date vectors
// for MJD d (TT). Tropical centuries t = (d - 51544.5) / 36524.22; arcseconds:
// zeta = (2304.25 + 1.369 T0) t + 0.302 t^2 + 0.0179 t^3, z = zeta + 0.791 t^2
// + 0.0013 t^3, theta = (2004.682 - 0.853 T0) t - 0.426 t^2 + 0.0416 t^3, T0 the
// tropical centuries from 1900.0 to J2000.0. Matrix R_z(-z) R_y(theta) R_z(-zeta).
void buildPrecessionMatrix(double mjdTt, PrecessionMatrix* cache);

// The matrix for d, rebuilt only when d differs from the cached date.
const PrecessionMatrix& precessionFor(double mjdTt, PrecessionMatrix* cache);

}  // namespace kv2
