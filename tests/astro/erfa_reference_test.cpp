// Agreement with ERFA. The routines leave out nutation, aberration and
// UT1 - UTC, so horizontal <-> J2000.0 differ from a full reduction by up to
// about an arcminute; the limits sit just above the measured maxima (see
// docs/astronomy_accuracy.md), so a wrong coefficient or sign shows up.
#include <erfa.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "astro/angles.h"
#include "astro/coordinates.h"
#include "astro/leap_second_rows.h"
#include "astro/sidereal_time.h"
#include "astro/sun_newcomb.h"
#include "astro/time_scales.h"

namespace kv2 {
namespace {

// Measured maxima (arcseconds) over the samples below, with a small margin.
constexpr double kSunLongitudeLimit = 0.3;      // measured 0.263"
constexpr double kSunLatitudeLimit = 0.13;      // measured 0.116"
constexpr double kSunDistanceLimitAu = 7.0e-7;  // measured 6.19e-7 AU
constexpr double kToHorizontalLimit = 32.0;     // measured 29.8"
constexpr double kToEquatorialLimit = 32.0;     // measured 29.8"
// Measured against the 1982 GMST model, as computed by eraGmst82.
constexpr double kSiderealLimit = 0.1;          // vs GMST 1982, measured 0.049"

// eraSeps takes and returns radians; dividing by kArcsecToRad gives arcseconds.
double separationArcsec(double lon1, double lat1, double lon2, double lat2) {
  return eraSeps(lon1 * kDegToRad, lat1 * kDegToRad, lon2 * kDegToRad, lat2 * kDegToRad) /
         kArcsecToRad;
}

// Ecliptic longitude and latitude (degrees, J2000.0 ecliptic) of a J2000.0
// equatorial vector.
void eclipticJ2000(const double v[3], double* lonDeg, double* latDeg) {
  // The angle between the J2000.0 equator and ecliptic; turning the vector about the x-axis by it
  // moves y and z into the ecliptic frame.
  const double eps0 = 84381.406 * kArcsecToRad;
  const double y = v[1] * std::cos(eps0) + v[2] * std::sin(eps0);
  const double z = -v[1] * std::sin(eps0) + v[2] * std::cos(eps0);
  double lon = std::atan2(y, v[0]) * kRadToDeg;
  // atan2 gives -180..180; the shift keeps longitude within 0..360.
  if (lon < 0) lon += 360.0;
  *lonDeg = lon;
  *latDeg = std::atan2(z, std::hypot(v[0], y)) * kRadToDeg;
}

// The Sun's geometric ecliptic longitude and latitude (J2000.0 ecliptic,
// degrees) and distance from ERFA's Earth ephemeris.
void erfaSun(double jdTt, double* lonDeg, double* latDeg, double* distAu) {
  double pvh[2][3], pvb[2][3];
  eraEpv00(jdTt, 0.0, pvh, pvb);
  // eraEpv00 gives Earth's heliocentric position in AU, so its negation is the Sun as seen from
  // Earth; the whole JD goes in the first part with 0.0 as the second.
  const double s[3] = {-pvh[0][0], -pvh[0][1], -pvh[0][2]};
  eclipticJ2000(s, lonDeg, latDeg);
  *distAu = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
}

TEST(ErfaReference, NewcombSunAgreesWithEphemerisFrom1900To2099) {
  double worst = 0, worstJd = 0, worstLat = 0, worstDist = 0, sumSq = 0;
  int samples = 0;
  // Steps of 2.9 days fall at changing times of day and points of the orbit over the whole range.
  for (double jd = 2415020.5; jd < 2488069.5; jd += 2.9) {
    double lon, lat, dist;
    erfaSun(jd, &lon, &lat, &dist);
    const SunPosition sun = sunPosition(jd);
    // remainder folds the difference into -180..180, so 359.9 against 0.1 counts as 0.2 degrees,
    // not 359.8.
    const double d = std::fabs(std::remainder(sun.longitudeRad * kRadToDeg - lon, 360.0)) * 3600;
    if (d > worst) {
      worst = d;
      worstJd = jd;
    }
    sumSq += d * d;
    ++samples;
    const double ours[3] = {sun.x, sun.y, sun.z};
    double ourLon, ourLat;
    // Our vector goes through the same ecliptic conversion, so the latitudes are compared in one
    // frame.
    eclipticJ2000(ours, &ourLon, &ourLat);
    worstLat = std::max(worstLat, std::fabs(ourLat - lat) * 3600);
    worstDist = std::max(worstDist, std::fabs(std::hypot(sun.x, sun.y, sun.z) - dist));
  }
  // The printout records the measured values; the test passes or fails only on the limits below.
  std::printf(
      "solar longitude: max %.3f\" at JD %.1f, rms %.3f\" (%d samples); latitude max %.3f\"; "
      "distance max %.3g AU\n",
      worst, worstJd, std::sqrt(sumSq / samples), samples, worstLat, worstDist);
  EXPECT_LT(worst, kSunLongitudeLimit);
  EXPECT_LT(worstLat, kSunLatitudeLimit);
  EXPECT_LT(worstDist, kSunDistanceLimitAu);
}

// Within 0..360 in every year, before 2000 too.
TEST(ErfaReference, GreenwichSiderealTimeAgreesWithGmst82) {
  double worst = 0;
  for (int year = 1900; year < 2100; year += 3) {
    for (int month = 1; month <= 12; month += 5) {
      const double second = 17.25 + month;
      double d1, d2;
      // eraDtf2d turns the UTC calendar date into a two-part Julian Date for eraGmst82; its status
      // is not checked here.
      eraDtf2d("UTC", year, month, 11, 5, 43, second, &d1, &d2);
      const double ours = greenwichSiderealTime(year, month, 11, 5, 43, second);
      const double theirs = eraGmst82(d1, d2) * kRadToDeg;
      EXPECT_GE(ours, 0.0) << year << "-" << month;
      EXPECT_LT(ours, 360.0) << year << "-" << month;
      worst = std::max(worst, std::fabs(std::remainder(ours - theirs, 360.0)) * 3600);
    }
  }
  std::printf("GMST: max %.3f\"\n", worst);
  EXPECT_LT(worst, kSiderealLimit);
}

struct Station {
  double lng, lat, heightM;
};

TEST(ErfaReference, HorizontalAndJ2000AgreeWithFullReduction) {
  LeapSecondTable leap;
  loadLeapSeconds(builtInLeapSecondRows(), &leap);
  PrecessionMatrix cache;
  const Station stations[] = {{139.7, 35.7, 40}, {-70.7, -30.2, 2200}, {10.0, 62.0, 0}};
  double worstTo = 0, worstFrom = 0;
  int samples = 0;
  for (int year = 1975; year < 2100; year += 4) {
    for (int month = 1; month <= 12; month += 4) {
      const int day = 3 + month, hour = (year * 7 + month) % 24, minute = 17;
      const float second = 12.5f;
      double d1, d2;
      // A negative status means ERFA refused the date; positive warnings still count.
      if (eraDtf2d("UTC", year, month, day, hour, minute, second, &d1, &d2) < 0) continue;
      for (const Station& st : stations) {
        const double lst = localSiderealTime(year, month, day, hour, minute, second, 0, st.lng);
        const double mjdTt = ttMjdFromUtc(leap, year, month, day, hour, minute, second);
        for (double ra = 5; ra < 360; ra += 47) {
          for (double dec = -75; dec <= 80; dec += 31) {
            double aob, zob, hob, dob, rob, eo;
            // Zero pressure turns refraction off in ERFA, and proper motion, parallax, radial
            // velocity, DUT1 and polar motion are all zero; aob is azimuth and zob zenith
            // distance.
            eraAtco13(ra * kDegToRad, dec * kDegToRad, 0, 0, 0, 0, d1, d2, 0.0, st.lng * kDegToRad,
                      st.lat * kDegToRad, st.heightM, 0, 0, 0.0, 10, 0.5, 0.55, &aob, &zob, &hob,
                      &dob, &rob, &eo);
            const double elRef = 90.0 - zob * kRadToDeg;
            if (elRef < 2.0) continue;  // below the horizon the comparison says nothing
            double az, el;
            equatorialToHorizontal(&cache, mjdTt, lst, st.lat, ra, dec, &az, &el);
            // Azimuth and elevation are passed as longitude and latitude, so the separation is a
            // true angle on the sky.
            worstTo = std::max(worstTo, separationArcsec(az, el, aob * kRadToDeg, elRef));
            double raBack, decBack, rc, dc;
            horizontalToEquatorial(&cache, mjdTt, lst, st.lat, az, el, &raBack, &decBack);
            // The "A" type takes observed azimuth and zenith distance and returns ICRS right
            // ascension and declination for the same instant and site.
            eraAtoc13("A", az * kDegToRad, (90.0 - el) * kDegToRad, d1, d2, 0.0, st.lng * kDegToRad,
                      st.lat * kDegToRad, st.heightM, 0, 0, 0.0, 10, 0.5, 0.55, &rc, &dc);
            worstFrom = std::max(worstFrom,
                                 separationArcsec(raBack, decBack, rc * kRadToDeg, dc * kRadToDeg));
            ++samples;
          }
        }
      }
    }
  }
  std::printf("equatorial->horizontal max %.2f\", horizontal->equatorial max %.2f\" (%d samples)\n",
              worstTo, worstFrom, samples);
  // Guards against the horizon filter or refused dates leaving too few samples for the limits to
  // mean anything.
  EXPECT_GT(samples, 1000);
  EXPECT_LT(worstTo, kToHorizontalLimit);
  EXPECT_LT(worstFrom, kToEquatorialLimit);
}

}  // namespace
}  // namespace kv2
