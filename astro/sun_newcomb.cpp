/*
 * Computes the Sun's geometric geocentric position from a Julian Date by a series theory. Mean
 * elements come from T, in Julian centuries. The equation of centre and the long-period, planetary
 * and lunar terms then give longitude, latitude and log10 of the radius vector. These become
 * rectangular coordinates on the equator and equinox of date. They are carried back to B1950.0 by
 * the transposed precession rotation, then to J2000.0 by a fixed matrix. solarLongitude and
 * eclipticPointToEquatorial read the ecliptic longitude from that result.
 */
#include "astro/sun_newcomb.h"

#include <cmath>
#include <iterator>

#include "astro/angles.h"
#include "astro/sun_theory_terms.h"

namespace kv2 {

namespace {

// Splitting off whole revolutions before multiplying by 360 keeps large n T values from losing
// precision. Example: n T = 49.5 gives frac 0.5, which is 180 degrees.
double frac(double v) { return v - std::floor(v); }

double mod360(double v) {
  v = std::fmod(v, 360.0);
  return v < 0 ? v + 360.0 : v;
}

double sind(double deg) { return std::sin(deg * kDegToRad); }
double cosd(double deg) { return std::cos(deg * kDegToRad); }

// Mean anomaly frac(n T) x 360 + a + b T, degrees mod 360.
double meanAnomaly(double t, double n, double a, double b) {
  // Example for Mercury at T = 0.01: frac(4.15) * 360 = 54, plus 102.2 and 0.7235, gives 156.9235
  // degrees.
  return mod360(frac(n * t) * 360.0 + a + b * t);
}

template <size_t N>
void addPlanet(const SunPlanetTerm (&terms)[N], double g, double m, double* lon, double* logR) {
  for (const auto& term : terms) {
    // The longitude term and the log R term share this argument. Both add into the caller's
    // accumulators, which are never reset here.
    const double arg = -term.i * g - term.j * m;
    *lon += term.c * cosd(term.k + arg);
    *logR += term.cr * cosd(term.kr + arg);
  }
}

template <size_t N>
double planetLatitude(const SunLatitudeTerm (&terms)[N], double g, double m) {
  double sum = 0;
  for (const auto& term : terms) sum += term.c * cosd(term.k - term.i * g - term.j * m);
  return sum;
}

// Multiplies v by the transpose of R_z(-z) R_y(theta) R_z(-zeta).
void unprecess(double zeta, double z, double theta, const double v[3], double out[3]) {
  const double cze = std::cos(zeta), sze = std::sin(zeta);
  const double cz = std::cos(z), sz = std::sin(z);
  const double cth = std::cos(theta), sth = std::sin(theta);
  const double m[3][3] = {{cze * cth * cz - sze * sz, -sze * cth * cz - cze * sz, -sth * cz},
                          {cze * cth * sz + sze * cz, -sze * cth * sz + cze * cz, -sth * sz},
                          {cze * sth, -sze * sth, cth}};
  for (int i = 0; i < 3; ++i) out[i] = m[0][i] * v[0] + m[1][i] * v[1] + m[2][i] * v[2];
}

// Equinox B1950.0 -> J2000.0.
constexpr double kB1950ToJ2000[3][3] = {
    {0.9999257180268403, -0.0111782838886141, -0.0048584357372842},
    {0.0111782838782385, 0.9999375206641666, -0.0000271576311202},
    {0.0048584357611567, -0.0000271533600777, 0.9999881973626737}};

}  // namespace

SunPosition sunPosition(double jd) {
  // T counts 36525-day centuries from JD 2415020.0, the 1900.0 epoch of the mean elements.
  const double t = (jd - 2415020.0) / 36525.0;
  const double t2 = t * t, t3 = t2 * t;

  // Long-period terms (arcseconds) shared by the mean anomaly and the longitude.
  const double longPeriod = (1.882 - 0.016 * t) * sind(57.24 + 150.27 * t) +
                            6.4 * sind(231.19 + 20.2 * t) + 0.266 * sind(31.8 + 119.0 * t);
  // The Sun's mean anomaly in degrees. Whole revolutions come from frac(99 T), and the long-period
  // arcseconds are converted with /3600.
  const double m = mod360(frac(99.0 * t) * 360.0 + 358.4758333 + 359.04975 * t - 0.00015 * t2 -
                          0.000003333333333 * t3 + longPeriod / 3600.0 + 0.00148833 +
                          0.0015963889 * t + 0.000143333 * t2);

  // Mean anomalies of the perturbing planets. Jupiter's takes a periodic term before its own
  // reduction mod 360.
  const double gMercury = meanAnomaly(t, 415, 102.2, 72.35);
  const double gVenus = meanAnomaly(t, 162, 212.45, 197.493);
  const double gMars = meanAnomaly(t, 53, 319.58, 59.977);
  const double gSaturn = meanAnomaly(t, 3, 175.6, 141.794);
  const double gJupiter = mod360(meanAnomaly(t, 8, 225.28, 154.583) +
                                 (0.3315 - 0.00155 * t) * sind(133.91 + 38.394 * t));

  // These lunar arguments use the same frac split. d appears in the lunar longitude and log R
  // sums, f only in the latitude, and mMoon and a4 in all three.
  const double d = mod360(frac(1236.0 * t) * 360.0 + 350.7374861 + 307.11421667 * t -
                          0.00143611111111 * t2 + 0.00000188888888889 * t3);
  const double mMoon = mod360(frac(1325.0 * t) * 360.0 + 296.104608333 + 198.84910833 * t +
                              0.0091916667 * t2 + 0.0000143889 * t3);
  const double f = mod360(frac(1342.0 * t) * 360.0 + 11.2508888889 + 82.02515 * t -
                          0.003211111111 * t2 - 0.0000003333333333 * t3);
  const double a4 = mod360(frac(105.0 * t) * 360.0 + 20.5134027777 + 134.9109333333 * t -
                           0.001775277778 * t2 - 0.000002222222222 * t3);

  // The base angle in degrees to which lambdaDeg adds the arcsecond sums.
  const double l = mod360(frac(100.0 * t) * 360.0 + 279.696677778 + 0.768925 * t + 0.0003025 * t2 +
                          (0.0000922528 - 0.0000147194 * t + 0.0000109972 * t2));

  // Longitude terms in arcseconds, log R terms in units of 1e-9.
  double planets = 0, planetsLogR = 0;
  // Each call adds one planet's terms with that planet's mean anomaly and the Sun's. The calls
  // only sum, so their order does not affect the result.
  addPlanet(kSunMercuryTerms, gMercury, m, &planets, &planetsLogR);
  addPlanet(kSunVenusTerms, gVenus, m, &planets, &planetsLogR);
  addPlanet(kSunMarsTerms, gMars, m, &planets, &planetsLogR);
  addPlanet(kSunJupiterTerms, gJupiter, m, &planets, &planetsLogR);
  addPlanet(kSunSaturnTerms, gSaturn, m, &planets, &planetsLogR);

  const double longPeriodLon = 6.4 * sind(231.19 + 20.2 * t) +
                               (1.882 - 0.016 * t) * sind(57.24 + 150.27 * t) +
                               0.266 * sind(31.8 + 119.0 * t) + 0.202 * sind(315.6 + 893.3 * t);
  // Equation of centre: a series in sin kM whose arcsecond coefficients change slowly with T.
  const double centre = (6909.794 - 17.274 * t - 0.021 * t2) * sind(m) +
                        (72.334 - 0.362 * t) * sind(2 * m) + (1.05 - 0.008 * t) * sind(3 * m) +
                        0.017 * sind(4 * m);
  const double moon = 6.466 * sind(d) + 0.013 * sind(3 * d) + 0.177 * sind(d + mMoon) -
                      0.425 * sind(d - mMoon) + 0.039 * sind(3 * d - mMoon) - 0.064 * sind(d + m) +
                      0.172 * sind(d - m) - 0.013 * sind(d - mMoon - m) - 0.013 * sind(2 * a4);
  // All four sums are in arcseconds. Example: a total of 7200 arcseconds adds 2 degrees to l.
  const double lambdaDeg = l + (longPeriodLon + centre + planets + moon) / 3600.0;
  const double lambda = lambdaDeg * kDegToRad;

  // omega is in degrees, with frac(5 T) carrying whole revolutions. It enters only through
  // sin(lambda - omega) in the latitude.
  const double omega =
      259.183275 - (frac(5.0 * t) * 360.0 + 134.142008333 * t) + 0.00207778 * t2 + 0.000002222 * t3;
  // Latitude in arcseconds: the terms in lambda, then the lunar terms in f, then the planetary
  // latitude sums subtracted.
  const double betaArcsec = (-0.03903 + 0.0345 * t - 0.00077 * t2) * std::sin(lambda) +
                            (0.03363 + 0.01058 * t + 0.00286 * t2) * std::cos(lambda) -
                            0.01914 * std::sin(lambda - omega * kDegToRad) +
                            (0.577 * sind(f) + 0.016 * sind(f + mMoon) - 0.047 * sind(f - mMoon) +
                             0.021 * sind(f - 2 * a4) + 0.005 * sind(f - 2 * a4 - mMoon) +
                             0.005 * sind(f + m) + 0.005 * sind(f - m)) -
                            (planetLatitude(kSunVenusLatitudeTerms, gVenus, m) +
                             planetLatitude(kSunMarsLatitudeTerms, gMars, m) +
                             planetLatitude(kSunJupiterLatitudeTerms, gJupiter, m) +
                             planetLatitude(kSunSaturnLatitudeTerms, gSaturn, m));
  const double beta = betaArcsec * kArcsecToRad;

  // log10 R is built from a secular part, the cosines in M, and the 1e-9 lunar and planetary
  // terms. The final bracket is scaled by kDegToRad / 3600, the factor from arcseconds to radians.
  const double logR =
      0.000030594 - 0.000000152 * t +
      (-0.007273841 + 0.000018182 * t + 0.000000022 * t2) * cosd(m) +
      (-0.000091374 + 0.000000457 * t) * cosd(2 * m) +
      (-0.000001446 + 0.000000011 * t) * cosd(3 * m) - 0.000000025 * cosd(4 * m) +
      1e-9 * (13384 * cosd(d) + 30 * cosd(3 * d) + 370 * cosd(d + mMoon) - 1332 * cosd(d - mMoon) +
              80 * cosd(3 * d - mMoon) - 140 * cosd(d + m) + 360 * cosd(d - m) -
              30 * cosd(d - mMoon - m) + 30 * cosd(2 * a4) + planetsLogR) +
      ((0.01015 + 0.00035 * t + 0.00023 * t2) * sind(m) -
       (-0.02652 - 0.00002 * t + 0.00054 * t2) * cosd(m)) *
          kDegToRad / 3600.0;
  // The radius vector in astronomical units, recovered from its base-10 logarithm.
  const double r = std::pow(10.0, logR);

  // Mean obliquity of date, from an arcsecond polynomial in T.
  const double e = (84428.26 - 46.845 * t - 0.0059 * t2 + 0.008 * t3) * kArcsecToRad;
  // (lambda, beta, r) becomes ecliptic rectangular coordinates, rotated by e about x into the
  // equator of date.
  const double ofDate[3] = {
      r * std::cos(beta) * std::cos(lambda),
      r * (std::cos(beta) * std::sin(lambda) * std::cos(e) - std::sin(beta) * std::sin(e)),
      r * (std::cos(beta) * std::sin(lambda) * std::sin(e) + std::sin(beta) * std::cos(e))};

  // Mean equinox of date -> B1950.0 (Newcomb's precession from B1950.0,
  // tropical centuries), then the fixed rotation to J2000.0.
  const double tb = (jd - 2433282.423) / 36524.22;
  // The precession angles are in arcseconds converted to radians. For dates before B1950.0, tb is
  // negative and so are the leading terms.
  const double zeta = (2304.948 * tb + 0.302 * tb * tb + 0.0179 * tb * tb * tb) * kArcsecToRad;
  const double z = (2304.948 * tb + 1.093 * tb * tb + 0.0192 * tb * tb * tb) * kArcsecToRad;
  const double theta = (2004.255 * tb - 0.426 * tb * tb - 0.0416 * tb * tb * tb) * kArcsecToRad;
  double b1950[3];
  // Precession is undone first, because the fixed matrix below expects B1950.0 coordinates.
  unprecess(zeta, z, theta, ofDate, b1950);
  SunPosition sun;
  double j2000[3];
  // Unlike unprecess, this matrix is applied as written: row i dotted with the vector.
  for (int i = 0; i < 3; ++i)
    j2000[i] = kB1950ToJ2000[i][0] * b1950[0] + kB1950ToJ2000[i][1] * b1950[1] +
               kB1950ToJ2000[i][2] * b1950[2];
  sun.x = j2000[0];
  sun.y = j2000[1];
  sun.z = j2000[2];
  sun.obliquityRad = e;

  // Right ascension is folded into 0..2 pi. Declination uses the distance in the equatorial plane,
  // so it stays within -pi/2..pi/2.
  double ra = std::atan2(j2000[1], j2000[0]);
  if (ra < 0) ra += 2 * kPi;
  const double dec = std::atan2(j2000[2], std::hypot(j2000[0], j2000[1]));
  // tan(lambda) = (sin ra cos e + tan dec sin e) / cos ra. atan2 keeps the quadrant, and fmod with
  // the added 2 pi gives 0..2 pi.
  double lon = std::atan2(std::sin(ra) * std::cos(e) + std::tan(dec) * std::sin(e), std::cos(ra));
  lon = std::fmod(lon, 2 * kPi);
  if (lon < 0) lon += 2 * kPi;
  sun.longitudeRad = lon;
  return sun;
}

// Degrees in 0..360.
double solarLongitude(double jd) { return sunPosition(jd).longitudeRad * kRadToDeg; }

void eclipticPointToEquatorial(double jd, double bDeg, double* raDeg, double* decDeg) {
  // The ecliptic point b degrees behind the Sun, at latitude 0. Example: b = 180 gives the point
  // opposite the Sun.
  const double lambda = (solarLongitude(jd) - bDeg) * kDegToRad;
  // Here T counts from JD 2451545.0, not from sunPosition's 1900 epoch, and the obliquity comes
  // from a separate degree polynomial.
  const double t = (jd - 2451545.0) / 36525.0;
  const double e =
      (23.452294 - 0.0130125 * t - 0.00000164 * t * t + 0.000000503 * t * t * t) * kDegToRad;
  *decDeg = std::asin(std::sin(lambda) * std::sin(e)) * kRadToDeg;
  // With latitude 0, tan ra = cos e tan lambda and sin dec = sin lambda sin e. Example: lambda =
  // 90 gives ra = 90 and dec = e.
  const double y = std::cos(e) * std::sin(lambda);
  const double x = std::cos(lambda);
  // Near the solstitial colure atan2 already gives +-90 by the sign of the
  // sine; taking the sign of the product with a tiny cosine would flip it.
  *raDeg = std::atan2(y, x) * kRadToDeg;
}

}  // namespace kv2
