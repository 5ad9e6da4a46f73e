// The descent's step and undo rules, which parameters each adjustment may
// move, and its refusals.
#include "astro/calibration/profile_adjustment.h"

#include <gtest/gtest.h>

#include "astro/calibration/profile_calibration.h"
#include "tests/astro/calibration_fixture.h"

namespace kv2::test {
namespace {

using ProfileAdjustment = CalibrationFixture;

// The six pixel positions are spread over the 640x480 frame so that pointing, scale and centre all
// affect the error.
const std::vector<std::pair<double, double>> kSpread = {{320, 240}, {200, 150}, {450, 330},
                                                        {150, 360}, {500, 120}, {260, 400}};

// With one step size (tolerance above s / 10), the descent walks whole steps
// and keeps the value one step short of where the error stops falling.
TEST_F(ProfileAdjustment, DescentKeepsTheLastImprovingStepAndUndoesTheFirstWorseOne) {
  // With step 0.1 and tolerance 0.05 only one step size runs, and descendAngle returns how many
  // steps it kept.
  fitPointsAt(kSpread);
  const AdjustTarget t = adjustTargetOf(st());
  CameraProfile& p = st().settings.profile;
  struct Case {
    float start;
    float end;
    int kept;
  } cases[] = {
      {180.33f, 180.03f, 3},  // back three steps; the fourth (179.93) is worse
      {179.77f, 179.97f, 2},  // forward two steps
      {186.0f, 181.1f, 49},   // 50 backward steps accepted: the 50th is taken back
      {174.0f, 178.9f, 49},   // 50 forward steps accepted: the 50th is taken back
      {180.02f, 180.02f, 0},  // nearest already: both first steps undone
  };
  for (const Case& c : cases) {
    p.p_az = c.start;
    EXPECT_EQ(descendAngle(t, &p.p_az, 0.1, 0.05), c.kept) << c.start;
    // Fifty float additions of 0.1 drift slightly, hence the 1e-3 tolerance.
    EXPECT_NEAR(p.p_az, c.end, 1e-3) << c.start;  // 50 float steps add up
  }
}

// Each step is a tenth of the one before and the descent stops once the step is below the
// tolerance.
TEST_F(ProfileAdjustment, SmallerStepsRefineDownToTheTolerance) {
  fitPointsAt(kSpread);
  const AdjustTarget t = adjustTargetOf(st());
  CameraProfile& p = st().settings.profile;
  p.p_ev = 45.4567f;
  descendAngle(t, &p.p_ev, 0.1, 0.0009);  // steps 0.1, 0.01, 0.001
  EXPECT_NEAR(p.p_ev, 45.0, 0.0011);
  EXPECT_LT(meanPixelError(t), 0.1);
}

// With only two fit points, the adjustment changes the pointing but leaves field width, centre
// offset and distortion terms untouched.
TEST_F(ProfileAdjustment, TwoFitPointsMoveOnlyThePointing) {
  fitPointsAt({{200, 150}, {450, 330}});
  CameraProfile& p = st().settings.profile;
  p.p_az += 0.5f;
  p.p_rot -= 0.5f;
  p.p_vx = 57.0f;
  const CameraProfile before = p;
  runAdjustment(adjustTargetOf(st()), nullptr, {});
  EXPECT_NE(p.p_az, before.p_az);
  EXPECT_EQ(p.p_vx, before.p_vx);
  EXPECT_EQ(p.p_yx, before.p_yx);
  EXPECT_EQ(p.p_k2, before.p_k2);
  EXPECT_EQ(p.p_dx, before.p_dx);
}

// With every ON flag at 0, only azimuth, elevation and rotation may move, and each one returns to
// the fixture's pointing of 180, 45 and 0.
TEST_F(ProfileAdjustment, WithEveryFlagOffAPassMovesOnlyThePointing) {
  fitPointsAt(kSpread);
  CameraProfile& p = st().settings.profile;
  p.p_vxON = p.p_yxON = p.p_dxON = p.p_dyON = p.p_k4ON = p.p_k3ON = p.p_k2ON = 0;
  p.p_az = 180.7f;
  p.p_ev = 44.6f;
  p.p_rot = 0.4f;
  const CameraProfile before = p;
  EXPECT_GE(runAdjustment(adjustTargetOf(st()), nullptr, {}), 1);
  EXPECT_NEAR(p.p_az, 180.0, 0.001);
  EXPECT_NEAR(p.p_ev, 45.0, 0.001);
  EXPECT_NEAR(p.p_rot, 0.0, 0.001);
  EXPECT_EQ(p.p_vx, before.p_vx);
  EXPECT_EQ(p.p_k3, before.p_k3);
  EXPECT_EQ(p.p_dy, before.p_dy);
}

// Ten points reaching the frame edges let the field width be recovered after a 2 percent change.
TEST_F(ProfileAdjustment, FullAdjustmentRecoversScaleAndCentre) {
  fitPointsAt({{320, 240},
               {100, 80},
               {540, 400},
               {100, 400},
               {540, 80},
               {320, 420},
               {60, 240},
               {600, 240},
               {320, 40},
               {200, 300}});
  CameraProfile& p = st().settings.profile;
  p.p_az += 0.3f;
  p.p_ev -= 0.2f;
  p.p_vx *= 1.02f;
  int passes = 0;
  // The callback receives the pass number, so passes ends as the count of passes run.
  runAdjustment(adjustTargetOf(st()), nullptr, [&](int r, double) { passes = r; });
  EXPECT_GE(passes, 1);
  EXPECT_LT(meanPixelError(st()), 0.05);
  EXPECT_NEAR(p.p_vx, 56.0, 0.1);
}

TEST_F(ProfileAdjustment, StopEndsAfterThePassThatIsRunning) {
  fitPointsAt(kSpread);
  st().settings.profile.p_az += 0.5f;
  std::atomic<int> stop{0};
  // The callback sets stop during the first pass; that pass finishes and no second one starts.
  const int passes = runAdjustment(adjustTargetOf(st()), &stop, [&](int, double) { stop = 1; });
  EXPECT_EQ(passes, 1);
}

TEST_F(ProfileAdjustment, AxisElevationStopsBelowTheZenith) {
  CameraProfile& p = st().settings.profile;
  p.p_ev = 89.99995f;  // the stars were seen with the axis at the zenith
  buildRadialTable(p, 640, &st().astro.lens.radial);
  fitPointsAt(kSpread);
  p.p_ev = 89.5f;
  p.p_vxON = p.p_yxON = p.p_dxON = p.p_dyON = p.p_k4ON = p.p_k3ON = p.p_k2ON = 0;
  runAdjustment(adjustTargetOf(st()), nullptr, {});
  // Elevation starts at 89.5 while the stars were computed for the zenith, and the adjustment
  // still never lets it exceed 89.9999.
  EXPECT_LE(p.p_ev, 89.9999f);
}

TEST_F(ProfileAdjustment, StarOutsideTheModelCountsFromTheOrigin) {
  // A star at elevation -80 cannot be placed in the image, so its error is measured from (0, 0):
  // sqrt(3 * 3 + 4 * 4) = 5.
  st().calibration.fitPoints = {FitPoint{3, 4, 0.0, -80.0}};  // far below the field
  EXPECT_DOUBLE_EQ(meanPixelError(st()), 5.0);
}

TEST_F(ProfileAdjustment, AdjustmentsAreRefusedWithoutFitPoints) {
  // Without links, adjustProfile returns -1 and adjustPointing returns 0, and each reports a
  // message.
  EXPECT_EQ(adjustProfile(st()), -1);
  EXPECT_EQ(adjustPointing(st()), 0);
  ASSERT_EQ(ui.ui.messages.size(), 2u);
  EXPECT_EQ(ui.ui.messages[0], "Please make m-s link before adjusting");
}

// A single link cannot fix the roll, so only azimuth and elevation are adjusted and p_rot stays at
// 1.
TEST_F(ProfileAdjustment, PointingWithOneLinkKeepsTheRotation) {
  const int star = starAtPixel(300, 200);
  StarLink link;
  link.x = 300;
  link.y = 200;
  st().settings.profile.p_az += 0.2f;
  st().settings.profile.p_rot = 1.0f;
  linkResiduals(st(), &link, star);
  st().calibration.links.push_back(link);
  ASSERT_EQ(adjustPointing(st()), 1);
  EXPECT_EQ(st().settings.profile.p_rot, 1.0f);
  ASSERT_FALSE(ui.ui.messages.empty());
  EXPECT_EQ(ui.ui.messages.back(), "link is only one.\nJust adjust az, elv only");
  EXPECT_LT(meanPixelError(st()), 0.05);
}

TEST_F(ProfileAdjustment, FullAdjustmentRunsBehindTheProgressDialog) {
  for (auto [x, y] : kSpread) {
    StarLink link;
    link.x = x;
    link.y = y;
    linkResiduals(st(), &link, starAtPixel(x, y));
    st().calibration.links.push_back(link);
  }
  st().settings.profile.p_az = 180.4f;
  // adjustProfile fills the summary label with the mask and link counts before the mean pixel
  // error.
  EXPECT_GE(adjustProfile(st()), 1);
  EXPECT_LT(meanPixelError(st()), 0.05);
  EXPECT_NE(st().calibration.summaryLabel.find("mask 6  link 6\ndpix avr"), std::string::npos);
}

TEST_F(ProfileAdjustment, NudgeMovesTheAxisByTheStep) {
  CameraProfile& p = st().settings.profile;
  // A pstep of 10 with nudge (0, 1) moves the axis to the direction of pixel (330, 240), 10 pixels
  // right of the centre (320, 240).
  st().settings.pstep = 10.0f;
  // The pixel 10 to the right of the axis becomes the new axis direction.
  double az, ev, ra, dec;
  pixelDirection(st(), 330, 240, &az, &ev, &ra, &dec);
  nudgeAxis(st(), 0, 1);
  EXPECT_NEAR(p.p_az, az, 1e-4);
  EXPECT_NEAR(p.p_ev, ev, 1e-4);
  // The rotation after the nudge is kept within [0, 360).
  EXPECT_GE(p.p_rot, 0.0f);
  EXPECT_LT(p.p_rot, 360.0f);
}

}  // namespace
}  // namespace kv2::test
