// The ground map's display: zoom, centre and the way back from a display
// pixel to the ground.
#include "astro/ground_view.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kv2 {
namespace {

GroundMap squareMap() {
  GroundMap map;
  map.cx = 2000;
  map.cy = 1000;
  map.lng0 = 136;
  map.lat0 = 34;
  map.halfWidthDeg = 16;
  map.s = (map.cx / 2) / std::tan(16 * M_PI / 180);
  map.cls.assign(static_cast<size_t>(map.cx) * map.cy, 0);
  return map;
}

TEST(GroundView, ZoomSetsMapPixelsPerDisplayPixel) {
  const GroundMap map = squareMap();
  struct Case {
    double zoom, f;
  } cases[] = {{10, 1.0}, {4, 2.5}, {1, 10.0}, {20, 0.5}};
  for (const Case& c : cases) {
    const GroundView view = makeGroundView(map, 800, 600, c.zoom, 0, 0);
    EXPECT_DOUBLE_EQ(view.f, c.f);
    double x0, y0, x1, y1;
    mapToDisplay(view, 1000, 500, &x0, &y0);
    mapToDisplay(view, 1010, 520, &x1, &y1);
    EXPECT_DOUBLE_EQ(x0, 400);  // the map centre sits at the display centre
    EXPECT_DOUBLE_EQ(y0, 300);
    EXPECT_NEAR(x1 - x0, 10 / c.f, 1e-12);
    EXPECT_NEAR(y1 - y0, 20 / c.f, 1e-12);
  }
}

TEST(GroundView, OffsetsMoveTheViewCentre) {
  const GroundMap map = squareMap();
  const GroundView view = makeGroundView(map, 800, 600, 4, 2.0, -1.0);
  double x, y;
  ASSERT_EQ(groundToDisplay(map, view, 138, 33, &x, &y), 1);
  EXPECT_NEAR(x, 400, 1e-9);
  EXPECT_NEAR(y, 300, 1e-9);
  // The map centre is now west and north of the display centre.
  ASSERT_EQ(groundToDisplay(map, view, 136, 34, &x, &y), 1);
  EXPECT_LT(x, 400);
  EXPECT_LT(y, 300);
}

TEST(GroundView, DisplayPixelsLeadBackToTheirGroundPoint) {
  const GroundMap map = squareMap();
  const GroundView view = makeGroundView(map, 1000, 700, 7.5, -3, 1.5);
  for (double lng : {130.0, 133.5, 137.25}) {
    for (double lat : {32.0, 35.5, 38.0}) {
      double x, y, backLng, backLat;
      ASSERT_GE(groundToDisplay(map, view, lng, lat, &x, &y), 0);
      displayToGround(map, view, x, y, &backLng, &backLat);
      EXPECT_NEAR(backLng, lng, 1e-9);
      EXPECT_NEAR(backLat, lat, 1e-9);
    }
  }
}

TEST(GroundView, TheFarSideOfTheGlobeHasNoImage) {
  const GroundMap map = squareMap();
  const GroundView view = makeGroundView(map, 800, 600, 4, 0, 0);
  double x, y;
  EXPECT_EQ(groundToDisplay(map, view, 136 + 180, -34, &x, &y), -1);
  EXPECT_EQ(groundToDisplay(map, view, 136 + 95, 0, &x, &y), -1);
  EXPECT_EQ(groundToDisplay(map, view, 160, 34, &x, &y), 0);  // on the globe, off the display
}

}  // namespace
}  // namespace kv2
