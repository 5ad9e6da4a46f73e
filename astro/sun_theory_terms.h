// Perturbations of the Sun by the planets in Newcomb's theory of the Sun
// (Tables of the Sun, Astronomical Papers of the American Ephemeris VI,
// 1895). Every term has the argument k - i g - j M, g the perturbing
// planet's mean anomaly and M the Sun's, both in degrees.
#pragma once

namespace kv2 {

// A term in longitude and in the logarithm of the radius vector, sharing its
// multipliers: c cos(k - i g - j M) arcseconds in longitude and
// cr cos(kr - i g - j M) units of 1e-9 in log10 R.
struct SunPlanetTerm {
  int i, j;
  double c, k;    // arcseconds, degrees
  double cr, kr;  // 1e-9 in log10 R, degrees
};

// A term in latitude: c cos(k - i g - j M) arcseconds. The sum of these is
// subtracted from the latitude.
struct SunLatitudeTerm {
  int i, j;
  double c, k;  // arcseconds, degrees
};

extern const SunPlanetTerm kSunMercuryTerms[4];
extern const SunPlanetTerm kSunVenusTerms[39];
extern const SunPlanetTerm kSunMarsTerms[45];
extern const SunPlanetTerm kSunJupiterTerms[21];
extern const SunPlanetTerm kSunSaturnTerms[11];

extern const SunLatitudeTerm kSunVenusLatitudeTerms[22];
extern const SunLatitudeTerm kSunMarsLatitudeTerms[3];
extern const SunLatitudeTerm kSunJupiterLatitudeTerms[7];
extern const SunLatitudeTerm kSunSaturnLatitudeTerms[2];

}  // namespace kv2
