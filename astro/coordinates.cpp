#include "astro/coordinates.h"

#include <algorithm>
#include <cmath>

#include "astro/angles.h"

namespace kv2 {

namespace {
// Clamping keeps rounding just beyond ±1 from turning asin into NaN.
double clampedAsin(double v) { return std::asin(std::clamp(v, -1.0, 1.0)); }
}  // namespace

// Converts between J2000.0 equatorial and horizontal directions for a TT date, local sidereal time
// and latitude, with precession from a matrix that precessionFor caches between calls.
void equatorialToHorizontal(PrecessionMatrix* cache, double mjdTt, double lstDeg, double latDeg,
                            double raDeg, double decDeg, double* azDeg, double* elDeg) {
  // Multiplying by p carries the J2000.0 unit vector to the equator of date; the reverse function
  // multiplies by the transpose instead.
  const auto& p = precessionFor(mjdTt, cache).m;
  const double ra = raDeg * kDegToRad, dec = decDeg * kDegToRad;
  const double v[3] = {std::cos(dec) * std::cos(ra), std::cos(dec) * std::sin(ra), std::sin(dec)};
  double w[3];
  for (int i = 0; i < 3; ++i) w[i] = p[i][0] * v[0] + p[i][1] * v[1] + p[i][2] * v[2];
  double raDate = std::atan2(w[1], w[0]);
  if (raDate < 0) raDate += 2 * kPi;
  const double decDate = clampedAsin(w[2]);
  // Hour angle: local sidereal time minus the right ascension of date, in radians.
  const double h = (lstDeg * kDegToRad) - raDate;
  const double phi = latDeg * kDegToRad;
  // n, e and u are the north, east and up components of the unit vector, so atan2(e, n) gives
  // azimuth from north through east.
  const double n =
      std::sin(decDate) * std::cos(phi) - std::cos(decDate) * std::sin(phi) * std::cos(h);
  const double e = -std::cos(decDate) * std::sin(h);
  const double u =
      std::sin(decDate) * std::sin(phi) + std::cos(decDate) * std::cos(phi) * std::cos(h);
  double az = std::atan2(e, n) * kRadToDeg;
  // The horizontal component is hypot(n, e); dividing n by cos(azimuth) as
  // well would blow up due east and due west.
  *elDeg = std::atan2(u, std::hypot(n, e)) * kRadToDeg;
  while (az < 0.0) az += 360.0;
  while (az > 360.0) az -= 360.0;
  *azDeg = az;
}

void horizontalToEquatorial(PrecessionMatrix* cache, double mjdTt, double lstDeg, double latDeg,
                            double azDeg, double elDeg, double* raDeg, double* decDeg) {
  const double zd = (90.0 - elDeg) * kDegToRad;
  // Adding 180 measures azimuth from south, the form the declination and hour-angle formulas below
  // take.
  const double a = (azDeg + 180.0) * kDegToRad;
  const double phi = latDeg * kDegToRad;
  const double decDate =
      clampedAsin(std::sin(phi) * std::cos(zd) - std::cos(phi) * std::sin(zd) * std::cos(a));
  const double h =
      std::atan2(std::sin(a) * std::sin(zd),
                 std::sin(phi) * std::sin(zd) * std::cos(a) + std::cos(phi) * std::cos(zd)) *
      kRadToDeg;
  double raDate = lstDeg - h;
  if (raDate < 0.0)
    raDate += 360.0;
  else if (raDate >= 360.0)
    raDate -= 360.0;
  const double r = raDate * kDegToRad;
  const double w[3] = {std::cos(decDate) * std::cos(r), std::cos(decDate) * std::sin(r),
                       std::sin(decDate)};
  const auto& p = precessionFor(mjdTt, cache).m;
  double v[3];
  // Indexing p[j][i] applies the transpose, undoing the J2000.0-to-date precession.
  for (int i = 0; i < 3; ++i) v[i] = p[0][i] * w[0] + p[1][i] * w[1] + p[2][i] * w[2];
  double ra = std::atan2(v[1], v[0]) * kRadToDeg;
  if (ra < 0.0) ra += 360.0;
  if (ra >= 360.0) ra -= 360.0;
  *raDeg = ra;
  *decDeg = clampedAsin(v[2]) * kRadToDeg;
}

}  // namespace kv2
