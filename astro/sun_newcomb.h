// The Sun by Newcomb's theory (Tables of the Sun, Astronomical Papers of the
// American Ephemeris VI, 1895): mean elements of 1900.0, equation of centre,
// long-period terms, perturbations by Mercury, Venus, Mars, Jupiter and Saturn
// and by the Moon. Geometric position referred to the mean equinox of date,
// then carried to J2000.0; nutation and aberration are not applied.
#pragma once

namespace kv2 {

struct SunPosition {
  double x = 0, y = 0, z = 0;  // geocentric equatorial J2000.0, astronomical units
  double longitudeRad = 0;     // ecliptic longitude, 0..2 pi
  double obliquityRad = 0;     // mean obliquity of the ecliptic of date
};

// Input: Julian Date (TT). Output: the Sun's position.
SunPosition sunPosition(double jd);

// The solar longitude (degrees, 0..360) of a Julian Date: the ecliptic
// longitude of sunPosition.
double solarLongitude(double jd);

// Equatorial J2000.0 right ascension and declination (degrees) of the point of
// the ecliptic at solar longitude minus b (degrees) on a Julian Date; b = 90
// gives the apex of the Earth's way, b = 180 the anti-helion point. The right
// ascension is not reduced into 0..360.
void eclipticPointToEquatorial(double jd, double bDeg, double* raDeg, double* decDeg);

}  // namespace kv2
