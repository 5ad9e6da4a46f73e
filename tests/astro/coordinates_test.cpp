#include "astro/coordinates.h"

#include <gtest/gtest.h>

#include <cmath>

#include "astro/spherical.h"

namespace kv2 {
namespace {

constexpr double kMjd = 60000.25;  // 2023-02-25 06:00 TT

TEST(Precession, CacheIsReusedForTheSameDateAndRebuiltForAnother) {
  PrecessionMatrix cache;
  double az, el;
  equatorialToHorizontal(&cache, kMjd, 100.0, 35.0, 10.0, 20.0, &az, &el);
  equatorialToHorizontal(&cache, kMjd, 120.0, 35.0, 50.0, -20.0, &az, &el);
  EXPECT_EQ(cache.builds, 1);
  horizontalToEquatorial(&cache, kMjd + 0.5, 100.0, 35.0, 10.0, 20.0, &az, &el);
  EXPECT_EQ(cache.builds, 2);
  // The matrix at J2000.0 is the identity; a century later it turns by about 1.4 degrees.
  PrecessionMatrix j2000;
  buildPrecessionMatrix(51544.5, &j2000);
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(j2000.m[i][k], i == k ? 1.0 : 0.0, 1e-15);
  PrecessionMatrix later;
  buildPrecessionMatrix(51544.5 + 36525, &later);
  EXPECT_NEAR(std::acos(later.m[0][0]) * 57.29577951308232, 1.396, 0.01);
}

TEST(Coordinates, ZenithIsTheLatitudeAtTheLocalSiderealTime) {
  PrecessionMatrix cache;
  double ra, dec;
  horizontalToEquatorial(&cache, 51544.5, 77.0, 35.0, 123.0, 90.0, &ra, &dec);
  EXPECT_NEAR(dec, 35.0, 1e-9);
  EXPECT_NEAR(ra, 77.0, 1e-9);
}

TEST(Coordinates, RoundTripsAcrossTheSky) {
  PrecessionMatrix cache;
  struct Case {
    double lat, az, el;
  } cases[] = {{35, 0, 20},   {35, 180, 20},  {35, 90, 45},   {35, 270, 10},   {-33, 0, 60},
               {-33, 180, 5}, {60, 359.9, 1}, {0, 45, 89.99}, {89.9, 120, 30}, {35, 90, -10}};
  for (const auto& c : cases) {
    for (double mjd : {15020.0, 51544.5, 60000.25, 88069.0}) {
      double ra, dec, az, el;
      horizontalToEquatorial(&cache, mjd, 211.0, c.lat, c.az, c.el, &ra, &dec);
      EXPECT_GE(ra, 0.0);
      EXPECT_LT(ra, 360.0);
      equatorialToHorizontal(&cache, mjd, 211.0, c.lat, ra, dec, &az, &el);
      EXPECT_NEAR(el, c.el, 1e-8) << c.lat << " " << c.az << " " << c.el;
      EXPECT_NEAR(std::remainder(az - c.az, 360.0), 0.0, 1e-7) << c.lat << " " << c.az;
    }
  }
}

TEST(Coordinates, DueEastAndWestKeepTheirElevation) {
  // A star on the prime vertical has no northward component; the elevation
  // must not jump to the zenith there.
  PrecessionMatrix cache;
  double ra, dec, az, el;
  horizontalToEquatorial(&cache, 51544.5, 0.0, 0.0, 90.0, 30.0, &ra, &dec);
  equatorialToHorizontal(&cache, 51544.5, 0.0, 0.0, ra, dec, &az, &el);
  EXPECT_NEAR(el, 30.0, 1e-9);
  EXPECT_NEAR(az, 90.0, 1e-9);
}

TEST(Spherical, DistancesAndVertexAngles) {
  EXPECT_NEAR(angularDistanceDeg(10, 0, 100, 0), 90.0, 1e-5);
  EXPECT_NEAR(angularDistanceRad(0, 90, 123, 90), 0.0, 1e-6);
  EXPECT_NEAR(angularDistanceDeg(0, -90, 0, 90), 180.0, 1e-5);
  // Right angle at the vertex (0, 0) between north and east.
  EXPECT_NEAR(vertexAngle(0, 10, 0, 0, 10, 0), 90.0, 1e-4);
  EXPECT_NEAR(vertexAngle(-10, 0, 0, 0, 10, 0), 180.0, 1e-4);
  // The vertex on top of a point: 180; both points together: 0.
  EXPECT_EQ(vertexAngle(5, 5, 5, 5, 20, 30), 180.0);
  EXPECT_EQ(vertexAngle(20, 30, 5, 5, 20, 30), 0.0);
}

TEST(Spherical, NearerHorizonCrossing) {
  // Equator: the semi-diurnal arc is 90 degrees.
  EXPECT_NEAR(nearerHorizonCrossing(100, 0, 20, 180), 190.0, 1e-9);
  EXPECT_NEAR(nearerHorizonCrossing(100, 0, 20, 0), 10.0, 1e-9);
  // Wrap-around: a - w = -30 -> 330, nearer to 350 than a + w = 150.
  EXPECT_NEAR(nearerHorizonCrossing(60, 0, 0, 350), 330.0, 1e-9);
  // A tie gives a - w; the clamped argument gives w = 0 or 180.
  EXPECT_NEAR(nearerHorizonCrossing(100, 0, 0, 100), 10.0, 1e-9);
  EXPECT_NEAR(nearerHorizonCrossing(100, 80, -60, 0), 100.0, 1e-9);  // never rises: w = 0
  EXPECT_NEAR(nearerHorizonCrossing(100, 80, 60, 0), 280.0, 1e-9);   // never sets: w = 180
}

}  // namespace
}  // namespace kv2
