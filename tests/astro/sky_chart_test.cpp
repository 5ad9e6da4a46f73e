// The sky chart's gnomonic projection: where points land, which are never
// drawn, and that the mouse read-out inverts it.
#include "astro/sky_chart.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kv2 {
namespace {

constexpr double kDeg = M_PI / 180.0;

TEST(SkyChart, ScaleSpansTheFullHeight) {
  const SkyChart chart = makeSkyChart(120, 30, 0, 90, 800, 600);
  EXPECT_NEAR(chart.K, 300.0 / std::tan(45 * kDeg), 1e-9);
  double x, y;
  // The centre, then points due north and east of it on the chart's axes.
  ASSERT_EQ(projectSky(chart, 120, 30, &x, &y), 1);
  EXPECT_NEAR(x, 400, 1e-9);
  EXPECT_NEAR(y, 300, 1e-9);
  ASSERT_EQ(projectSky(chart, 120, 50, &x, &y), 1);
  EXPECT_NEAR(x, 400, 1e-6);
  EXPECT_NEAR(y, 300 + 300 * std::tan(20 * kDeg), 1e-6);  // north is up
  ASSERT_EQ(projectSky(chart, 130, 30, &x, &y), 1);
  EXPECT_LT(x, 400);  // east is to the left, as the sky is seen
}

TEST(SkyChart, PointsAQuarterTurnAwayOrMoreHaveNoImage) {
  const SkyChart chart = makeSkyChart(0, 0, 0, 120, 800, 600);
  double x, y;
  EXPECT_EQ(projectSky(chart, 90, 0, &x, &y), -1);
  EXPECT_EQ(projectSky(chart, 180, 0, &x, &y), -1);
  EXPECT_EQ(projectSky(chart, 0, -90, &x, &y), -1);
  // In front but beyond the chart's edge.
  EXPECT_EQ(projectSky(chart, 80, 0, &x, &y), 0);
}

TEST(SkyChart, PolarChartTakesRightAscensionAsPositionAngle) {
  const SkyChart chart = makeSkyChart(0, 90, 0, 120, 600, 600);
  double x0, y0, x1, y1;
  ASSERT_EQ(projectSky(chart, 0, 60, &x0, &y0), 1);
  ASSERT_EQ(projectSky(chart, 90, 60, &x1, &y1), 1);
  const double r = chart.K * std::tan(30 * kDeg);
  EXPECT_NEAR(std::hypot(x0 - 300, y0 - 300), r, 1e-6);
  EXPECT_NEAR(std::hypot(x1 - 300, y1 - 300), r, 1e-6);
  // A quarter turn of right ascension is a quarter turn on the chart.
  EXPECT_NEAR((x0 - 300) * (x1 - 300) + (y0 - 300) * (y1 - 300), 0, 1e-6);
}

TEST(SkyChart, MouseReadOutInvertsTheProjection) {
  struct Case {
    double ra0, dec0, rot, ra, dec;
  } cases[] = {{120, 30, 0, 135, 42},
               {120, 30, 30, 100, 10},
               {10, -45, 300, 350, -60},
               {200, 0, 90, 215, -20},
               {300, 70, 0, 250, 75}};
  for (const Case& c : cases) {
    const SkyChart chart = makeSkyChart(c.ra0, c.dec0, c.rot, 120, 801, 601);
    double x, y;
    ASSERT_EQ(projectSky(chart, c.ra, c.dec, &x, &y), 1) << c.ra0 << " " << c.dec0;
    double ra, dec;
    unprojectSky(chart, x, chart.height - y, &ra, &dec);
    EXPECT_NEAR(ra, c.ra, 1e-6) << c.ra0 << " " << c.dec0 << " rot " << c.rot;
    EXPECT_NEAR(dec, c.dec, 1e-6) << c.ra0 << " " << c.dec0 << " rot " << c.rot;
  }
}

}  // namespace
}  // namespace kv2
