/*
 * These tests cover the camera lens model: a radial distortion table built from the profile's k2
 * to k4, projection from azimuth and elevation to a pixel and back, and an atmospheric refraction
 * table. Lens pairs a profile with tables whose radial part is built once, for one image width,
 * when the Lens is constructed. A changed profile therefore needs a new Lens, as the rotation test
 * shows. The Refraction tests show that the refraction table inside the tables is built on first
 * use and rebuilt only when a different constant is passed.
 */
#include "astro/lens_model.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/recording_ui.h"

namespace kv2 {
namespace {

// The frame is 16:9, so the vertical bound is checked separately from the 0.8 x fov cone.
constexpr int kCx = 1280, kCy = 720;

// The radial table depends on both the profile and the width cx, so this constructor is the only
// place it gets built for a test.
struct Lens {
  explicit Lens(const CameraProfile& p, int cx = kCx) : profile(p) {
    buildRadialTable(profile, cx, &tables.radial);
  }
  CameraProfile profile;
  LensTables tables;
};

// With distortion and p_atc at zero, the test expects an angle from the axis to scale linearly
// into pixels.
CameraProfile linearProfile() {
  CameraProfile p;
  p.p_k2 = p.p_k3 = p.p_k4 = 0.0f;
  p.p_atc = 0.0f;
  return p;
}

// The default axis is at azimuth 180 and elevation 45, with a 56 degree field. So elevation 55
// lies 10 x 1280 / 56, about 228.57 pixels, from the centre, and y grows as elevation rises.
TEST(LensModel, LinearLensScalesAngleByWidthOverFov) {
  Lens lens(linearProfile());
  double x, y;
  // 10 degrees straight above the axis: 10 x 1280 / 56 pixels above the centre.
  ASSERT_EQ(projectToPixel(lens.profile, kCx, kCy, &lens.tables, 180.0, 55.0, &x, &y), 1);
  EXPECT_NEAR(x, kCx / 2.0, 1e-9);
  EXPECT_NEAR(y, kCy / 2.0 + 10.0 * kCx / 56.0, 1e-9);
}

TEST(LensModel, HalfWidthMapsOntoItselfWhateverTheDistortion) {
  CameraProfile p;
  p.p_k2 = -0.2f;
  p.p_k3 = 0.3f;
  p.p_k4 = 0.05f;
  Lens lens(p);
  // Distortion is normalised so that the half width (640 here) maps onto itself. undistortRadius
  // inverts it to within 1e-3 and returns radii beyond the table unchanged.
  EXPECT_NEAR(distortRadius(lens.profile, lens.tables.radial, 640.0), 640.0, 1e-9);
  EXPECT_NEAR(undistortRadius(lens.tables.radial, distortRadius(p, lens.tables.radial, 321.7)),
              321.7, 1e-3);
  EXPECT_NEAR(undistortRadius(lens.tables.radial, 1e9), 1e9, 0.0);  // beyond the table
}

TEST(LensModel, NonMonotoneTableUsesTheFirstCrossing) {
  CameraProfile p;
  p.p_k2 = 0.0f;
  p.p_k3 = -0.5f;  // the radius turns back beyond about 1.6 half-widths
  p.p_k4 = 0.0f;
  Lens lens(p);
  // With k3 = -0.5 the table is not increasing, so the inverse has to take the first crossing
  // below the turn; r = 500 lies before that turn.
  ASSERT_FALSE(lens.tables.radial.increasing);
  const double r = 500.0;
  EXPECT_NEAR(undistortRadius(lens.tables.radial, distortRadius(p, lens.tables.radial, r)), r,
              1e-3);
}

TEST(LensModel, PointAboveTheAxisAndRotation) {
  CameraProfile p;
  Lens up(p);
  double x, y;
  ASSERT_EQ(projectToPixel(up.profile, kCx, kCy, &up.tables, p.p_az, p.p_ev + 5.0, &x, &y), 1);
  EXPECT_NEAR(x, kCx / 2.0, 1e-6);
  EXPECT_GT(y, kCy / 2.0);
  // A 90 degree roll moves a point that was above the axis to the left of centre, with the same
  // pixel distance.
  p.p_rot = 90.0f;
  Lens turned(p);
  double xr, yr;
  ASSERT_EQ(
      projectToPixel(turned.profile, kCx, kCy, &turned.tables, p.p_az, p.p_ev + 5.0, &xr, &yr), 1);
  EXPECT_LT(xr, kCx / 2.0);
  EXPECT_NEAR(yr, kCy / 2.0, 1e-6);
  EXPECT_NEAR(kCx / 2.0 - xr, y - kCy / 2.0, 1e-6);
}

TEST(LensModel, CentrePixelIsTheAxisWithRefractionRemoved) {
  CameraProfile p;
  p.p_dx = 12.5f;
  p.p_dy = -7.25f;
  p.p_ev = 20.0f;
  Lens lens(p);
  double az, el;
  // p_dx and p_dy shift the optical centre, so only the shifted centre pixel reads back as the
  // axis. Its elevation is lowered by 58.3 arcseconds x tan(70 degrees), about 0.0445 degrees,
  // giving roughly 19.9555.
  pixelToHorizontal(lens.profile, kCx, kCy, &lens.tables, kCx * 0.5 + p.p_dx, kCy * 0.5 + p.p_dy,
                    &az, &el);
  EXPECT_NEAR(az, p.p_az, 1e-9);
  EXPECT_NEAR(el, 20.0 - 58.3 / 3600.0 * std::tan(70.0 * 3.14159265358979 / 180), 1e-9);
}

TEST(LensModel, OutsideCases) {
  CameraProfile p;
  Lens lens(p);
  double x = 1, y = 1;
  // The axis point itself and a point beyond 0.8 x fov.
  const double axisTrueElevation = trueFromApparentElevation(&lens.tables.refraction, 58.3, 45.0);
  EXPECT_EQ(projectToPixel(lens.profile, kCx, kCy, &lens.tables, 180.0, axisTrueElevation, &x, &y),
            0);
  EXPECT_EQ(
      projectToPixel(lens.profile, kCx, kCy, &lens.tables, 180.0, 45.0 + 0.8 * 56 + 0.1, &x, &y),
      0);
  EXPECT_EQ(x, 0.0);
  EXPECT_EQ(y, 0.0);
  // Within 0.8 x fov but off the 16:9 frame vertically: computed, flagged outside.
  EXPECT_EQ(projectToPixel(lens.profile, kCx, kCy, &lens.tables, 180.0, 45.0 + 30.0, &x, &y), 0);
  // A point within the cone but off the frame still gets its pixel computed, here above row 720;
  // only the return value flags it.
  EXPECT_GT(y, kCy);
  p.p_vx = 0.0f;
  Lens blind(p);
  // A zero field width puts every point outside, with x cleared.
  EXPECT_EQ(projectToPixel(blind.profile, kCx, kCy, &blind.tables, 180.0, 46.0, &x, &y), 0);
  EXPECT_EQ(x, 0.0);
}

TEST(LensModel, WidthAboveTableIsRefusedAndKeepsTheTable) {
  test::ScopedRecordingUi ui;
  RadialTable table;
  ASSERT_EQ(buildRadialTable(CameraProfile{}, 17000, &table), 1);
  const RadialTable built = table;
  CameraProfile other;
  other.p_k2 += 0.1;
  // 17000 is accepted and 17001 refused with 0, and the refused call leaves the earlier table as
  // it was rather than rebuilding it for the new profile.
  EXPECT_EQ(buildRadialTable(other, 17001, &table), 0);
  EXPECT_EQ(table.R, built.R);
  EXPECT_EQ(table.k1, built.k1);
  EXPECT_EQ(table.rxy, built.rxy);
}

// pixel -> sky -> pixel inside 0.8 x fov, for several cameras.
TEST(LensModel, RoundTripInsideTheField) {
  struct Camera {
    float az, ev, rot, vx, yx, dx, dy, k2, k3, k4;
    int cx, cy;
  } cameras[] = {
      {180, 45, 0, 56, 1, 0, 0, -0.03f, 0.06f, 0, 1280, 720},
      {33, 70, 37.5f, 90, 1.05f, 4, -3, -0.1f, 0.12f, 0.01f, 720, 480},
      {300, 12, -120, 40, 0.95f, -6, 2.5f, 0.02f, -0.01f, 0, 1920, 1080},
      {90, 88, 179, 120, 1, 0, 0, -0.2f, 0.1f, 0, 640, 480},
  };
  for (const auto& c : cameras) {
    CameraProfile p;
    p.p_az = c.az;
    p.p_ev = c.ev;
    p.p_rot = c.rot;
    p.p_vx = c.vx;
    p.p_yx = c.yx;
    p.p_dx = c.dx;
    p.p_dy = c.dy;
    p.p_k2 = c.k2;
    p.p_k3 = c.k3;
    p.p_k4 = c.k4;
    Lens lens(p, c.cx);
    int checked = 0;
    for (int gy = 0; gy <= 20; ++gy) {
      for (int gx = 0; gx <= 20; ++gx) {
        // A 21 x 21 grid, edges included, gives 441 sample pixels per camera.
        const double x = c.cx * gx / 20.0, y = c.cy * gy / 20.0;
        double az, el, x2, y2;
        pixelToHorizontal(lens.profile, c.cx, c.cy, &lens.tables, x, y, &az, &el);
        const int inside = projectToPixel(lens.profile, c.cx, c.cy, &lens.tables, az, el, &x2, &y2);
        // A zeroed result with return 0 marks a point beyond 0.8 x fov or on the axis, and such
        // points are not compared.
        if (x2 == 0.0 && y2 == 0.0 && inside == 0) continue;  // beyond 0.8 x fov or the axis
        // The inverse interpolates the radius table between whole pixels.
        EXPECT_NEAR(x2, x, 1e-3) << c.az << " " << gx << "," << gy;
        EXPECT_NEAR(y2, y, 1e-3) << c.az << " " << gx << "," << gy;
        ++checked;
      }
    }
    // At least 200 of the 441 points must survive the filter, so a model that rejected most of the
    // field would fail here.
    EXPECT_GT(checked, 200) << c.az;
  }
}

TEST(Refraction, ZeroConstantAndLazyRebuild) {
  RefractionTable table;
  // With a zero constant the elevation comes back unchanged, and all 91 one-degree entries are
  // zero.
  EXPECT_EQ(apparentFromTrueElevation(&table, 0.0, 12.3), 12.3);
  for (int k = 0; k <= 90; ++k) EXPECT_EQ(table.rf[k], 0.0);
  EXPECT_EQ(table.builds, 1);
  apparentFromTrueElevation(&table, 0.0, 40.0);
  EXPECT_EQ(table.builds, 1);
  // A new constant rebuilds on the next use only.
  const double lifted = apparentFromTrueElevation(&table, 58.3, 10.0);
  EXPECT_EQ(table.builds, 2);
  // A constant of 58.3 lifts a true elevation of 10 degrees by about 0.0886 degrees, and the
  // inverse undoes it to 1e-9.
  EXPECT_NEAR(lifted - 10.0, 0.0886, 0.002);
  EXPECT_NEAR(trueFromApparentElevation(&table, 58.3, lifted), 10.0, 1e-9);
}

TEST(Refraction, EdgesOfTheTable) {
  RefractionTable table;
  // At and above 90 degrees the elevation passes through unchanged.
  EXPECT_EQ(apparentFromTrueElevation(&table, 58.3, 90.0), 90.0);
  EXPECT_EQ(apparentFromTrueElevation(&table, 58.3, 95.0), 95.0);
  // Below the horizon both directions extend the first step, so they stay inverse.
  EXPECT_NEAR(
      trueFromApparentElevation(&table, 58.3, apparentFromTrueElevation(&table, 58.3, -7.0)), -7.0,
      1e-9);
  EXPECT_EQ(trueFromApparentElevation(&table, 58.3, 90.0), 90.0);
  // Round trip over the whole range for a strong atmosphere.
  for (double h = -20.0; h < 90.0; h += 0.37)
    EXPECT_NEAR(
        trueFromApparentElevation(&table, 100.0, apparentFromTrueElevation(&table, 100.0, h)), h,
        1e-9)
        << h;
}

}  // namespace
}  // namespace kv2
