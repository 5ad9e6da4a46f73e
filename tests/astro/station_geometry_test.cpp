#include "astro/station_geometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kv2 {
namespace {

TEST(EarthRadius, EquatorAndPole) {
  EXPECT_NEAR(earthRadius(0), 6378.14 * 0.9983271 + 6378.14 * 0.0016764 - 6378.14 * 0.0000035,
              1e-9);
  EXPECT_NEAR(earthRadius(90), 6378.14 * (0.9983271 - 0.0016764 - 0.0000035), 1e-9);
  EXPECT_NEAR(earthRadius(90), 6356.75, 0.05);
}

TEST(RangeToHeight, ZenithAndTheRelatives) {
  const RangeToHeight up = rangeToHeight(35, 500, 90, 100);
  EXPECT_NEAR(up.centralAngleDeg, 0.0, 1e-5);
  EXPECT_NEAR(up.slantKm, 99.5, 1e-9);
  EXPECT_NEAR(up.groundKm, 0.0, 1e-3);
  // The three slant formulas and heightAbove agree.
  for (double e : {5.0, 20.0, 45.0, 70.0}) {
    const RangeToHeight r = rangeToHeight(35, 30, e, 100);
    EXPECT_NEAR(slantRange(35, 30, e, 100), r.slantKm, 1e-6) << e;
    EXPECT_NEAR(slantRangeToHeight(e, 100, 35, 30), r.slantKm, 1e-6) << e;
    double g, ground;
    groundDistanceToHeight(35, 30, e, 100, &g, &ground);
    EXPECT_EQ(ground, r.groundKm);
    EXPECT_NEAR(ground, (earthRadius(35) + 0.03) * g * M_PI / 180, 1e-9);
    // The ground point under it, seen from the station at e, is 100 km up
    // (heightAbove counts from the sea-level sphere).
    double lng, lat;
    destinationPoint(139, 35, 0, r.centralAngleDeg, &lng, &lat);
    EXPECT_NEAR(heightAbove(139, 35, lng, lat, e), 100.0, 0.2) << e;
  }
  // A low line of sight reaches 100 km roughly 1,000 km away.
  EXPECT_NEAR(rangeToHeight(35, 0, 0, 100).slantKm, std::sqrt(2 * earthRadius(35) * 100 + 1e4),
              1e-6);
}

TEST(DestinationPoint, BearingRoundTripAndLongitudeRanges) {
  struct Case {
    double lng, lat, az, dist;
  } cases[] = {{139.7, 35.7, 45, 3}, {139.7, 35.7, 250, 12}, {-70, -30, 170, 25},
               {359.5, 10, 90, 2},   {0.5, 10, 270, 2},      {10, 80, 10, 15}};
  for (const auto& c : cases) {
    double lng, lat;
    destinationPoint(c.lng, c.lat, c.az, c.dist, &lng, &lat);
    EXPECT_GE(lng, 0.0);
    EXPECT_LE(lng, 360.0);
    double slng, slat;
    destinationPointSigned(c.lng, c.lat, c.az, c.dist, &slng, &slat);
    EXPECT_GE(slng, -180.0);
    EXPECT_LE(slng, 180.0);
    EXPECT_NEAR(std::remainder(slng - lng, 360.0), 0.0, 1e-9);
    double az, dist;
    bearingAndDistance(c.lat, std::remainder(lng - c.lng, 360.0), lat - c.lat, &az, &dist);
    EXPECT_NEAR(dist, c.dist, 1e-9);
    EXPECT_NEAR(std::remainder(az - c.az, 360.0), 0.0, 1e-7) << c.lng << " " << c.az;
  }
  // Due north along a meridian.
  double lng, lat;
  destinationPoint(139, 35, 0, 10, &lng, &lat);
  EXPECT_NEAR(lat, 45.0, 1e-9);
  EXPECT_NEAR(lng, 139.0, 1e-9);
}

TEST(BearingAndDistance, SignFollowsTheLongitudeDifference) {
  double az, dist;
  bearingAndDistance(0, -10, 0, &az, &dist);
  EXPECT_NEAR(az, -90.0, 1e-9);
  bearingAndDistance(0, 10, 0, &az, &dist);
  EXPECT_NEAR(az, 90.0, 1e-9);
  bearingAndDistance(0, 190, 0, &az, &dist);  // 190 east is 170 west
  EXPECT_NEAR(az, -90.0, 1e-9);
  EXPECT_NEAR(dist, 170.0, 1e-9);
}

TEST(GroundDistance, SurfaceAndChord) {
  const double r = earthRadius(0);
  EXPECT_NEAR(groundDistance(0, 0, 90, 0), r * M_PI / 2, 1e-6);
  EXPECT_NEAR(chordDistance(0, 0, 90, 0), r * std::sqrt(2.0), 1e-6);
  EXPECT_EQ(groundDistance(10, 20, 10, 20), 0.0);
}

TEST(IntersectBearings, CrossingOfTwoStations) {
  // Two stations on the equator looking at each other's side meet halfway north.
  const Intersection x = intersectBearings(0, 0, 45, 2, 0, -45);
  EXPECT_NEAR(x.lngDeg, 1.0, 1e-6);
  EXPECT_NEAR(x.latDeg, 1.0, 0.001);
  EXPECT_NEAR(x.distanceKm, groundDistance(0, 0, x.lngDeg, x.latDeg), 1e-9);
  // Across the date line the longitude is reported in -180..180.
  const Intersection w = intersectBearings(179, 0, 45, -179, 0, 315);
  EXPECT_NEAR(std::remainder(w.lngDeg - 180.0, 360.0), 0.0, 1e-6);
  EXPECT_LE(w.lngDeg, 180.0);
  // Stations closer than 1 km give no intersection.
  const Intersection none = intersectBearings(139, 35, 10, 139.001, 35, 80);
  EXPECT_EQ(none.lngDeg, -1);
  EXPECT_EQ(none.latDeg, -1);
  EXPECT_EQ(none.distanceKm, -1);
}

}  // namespace
}  // namespace kv2
