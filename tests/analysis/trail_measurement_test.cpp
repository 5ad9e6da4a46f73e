/*
 * Checks the measuring of one trail, from pixel points to a TrailRow. trailRun puts the points
 * into a run as a single trail. GnomonicSky maps pixels onto the sky, where a straight pixel line
 * lies on a great circle. measureTrail then fits that circle, refits without the worst points if
 * asked, smooths positions, measures angular velocity and fills the row. The pieces it uses are
 * also checked alone with worked numbers: poleFromSums, fitLine, smoothingWindow, avIndexes,
 * insideFlags and fieldOrderLooksReversed. A last block round-trips pixels through
 * ProfileSkyMapping.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "analysis/angular_velocity.h"
#include "analysis/great_circle_fit.h"
#include "analysis/line_fit.h"
#include "analysis/profile_sky_mapping.h"
#include "analysis/trail_positions.h"
#include "analysis/trail_smoothing.h"
#include "analysis_fixtures.h"

namespace kv2 {
namespace {

using test::GnomonicSky;
using test::makeRun;

constexpr int kW = 640, kH = 480;
// A 56-degree view over 640 px gives about 654.8 px a radian. That is about 0.0875 degrees a pixel
// near the centre, the factor 56/640 used in the expected speeds.
const double kPixPerRad = kW / (56.0 * kDegToRad);

struct Point {
  double x, y;
  int fno;
};

std::unique_ptr<AnalysisRun> trailRun(const std::vector<Point>& pts, int inter = 0,
                                      double rate = 30) {
  AnalysisParams p;
  p.inter = inter;
  auto run = makeRun(kW, kH, p);
  run->rate = rate;
  // delay is measured from headTime. An fs of 61 at 60 fields a second gives 61/60 - 1.0.
  run->headTime = 1.0;
  Trail& t = run->trails[0];
  t = Trail{};
  for (size_t i = 0; i < pts.size(); ++i) {
    FieldObject& o = run->objects[i];
    o = FieldObject{};
    o.xc = pts[i].x;
    o.yc = pts[i].y;
    o.fno = pts[i].fno;
    // Every object has 4 pixels, so count and row.pix are 4 times the trail length: 8 objects give
    // 32, 20 give 80.
    o.pix = 4;
    o.Lsum = 100;
    t.objects[t.len++] = static_cast<int>(i);
    t.count += 4;
  }
  run->trailCount = 1;
  return run;
}

std::vector<Point> straightLine(int n, double x0, double y0, double dx, double dy, int fno0 = 30,
                                int fnoStep = 1) {
  std::vector<Point> pts;
  for (int i = 0; i < n; ++i) pts.push_back({x0 + i * dx, y0 + i * dy, fno0 + i * fnoStep});
  return pts;
}

TEST(GreatCircle, PoleFromSumsFindsTheCircleForEveryBranch) {
  // Poles near x, y and z make each component the best one to fix.
  const double poles[][2] = {{0, 5}, {90, 10}, {30, 80}, {200, -40}, {315, 35}};
  for (const auto& pole : poles) {
    const Vec3 n = unitVector(pole[0], pole[1]);
    // Two unit vectors spanning the circle.
    Vec3 a = cross(n, Vec3{0.3, 0.5, 0.8});
    const double la = norm(a);
    a = {a.x / la, a.y / la, a.z / la};
    const Vec3 b = cross(n, a);
    // The six second moments, in the order poleFromSums reads them: xx, yy, zz, xy, xz, yz.
    double s[6] = {0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 9; ++i) {
      // Nine points 0.05 rad apart cover 0.4 rad of the circle, enough to fix the plane.
      const double th = 0.05 * i;
      const Vec3 v{a.x * std::cos(th) + b.x * std::sin(th), a.y * std::cos(th) + b.y * std::sin(th),
                   a.z * std::cos(th) + b.z * std::sin(th)};
      s[0] += v.x * v.x, s[1] += v.y * v.y, s[2] += v.z * v.z;
      s[3] += v.x * v.y, s[4] += v.x * v.z, s[5] += v.y * v.z;
    }
    Vec3 got;
    double d3;
    ASSERT_TRUE(poleFromSums(s, &got, &d3)) << pole[0];
    // The pole is found only up to sign, hence fabs.
    EXPECT_NEAR(std::fabs(dot(got, n)), 1.0, 1e-12) << pole[0] << " " << pole[1];
  }
}

TEST(GreatCircle, OnePointDoesNotSpanAPlane) {
  const Vec3 v = unitVector(40, 20);
  // A single direction's moments have rank one, so no unique plane and pole exist.
  const double s[6] = {v.x * v.x, v.y * v.y, v.z * v.z, v.x * v.y, v.x * v.z, v.y * v.z};
  Vec3 got;
  double d3;
  EXPECT_FALSE(poleFromSums(s, &got, &d3));
}

TEST(GreatCircle, StraightPixelLineLiesOnItsCircle) {
  GnomonicSky sky(100, 30, kPixPerRad, kW, kH);
  auto run = trailRun(straightLine(12, 100, 80, 30, 20));
  // The gnomonic projection keeps lines as great circles, so every point fits to within rounding.
  const GreatCircleFit fit = fitGreatCircle(*run, run->trails[0], 0, -1, sky, nullptr);
  EXPECT_EQ(fit.passed, 12);
  EXPECT_LT(fit.maxErr, 1e-6);
  EXPECT_LT(fit.meanErr, 1e-6);
  for (int i = 0; i < 12; ++i) {
    const FieldObject& o = run->objects[i];
    EXPECT_NEAR(dot(unitVector(o.ra, o.dec), fit.pole), 0, 1e-9);
    EXPECT_EQ(o.pass, 1);
  }
  EXPECT_DOUBLE_EQ(run->trails[0].raP, fit.raP);
  EXPECT_TRUE(fit.raMajor);
}

TEST(GreatCircle, RefitLeavesOutTheWorstPoints) {
  GnomonicSky sky(100, 30, kPixPerRad, kW, kH);
  auto pts = straightLine(11, 100, 240, 40, 0);
  pts[3].y += 6;
  pts[5].y -= 6;
  pts[7].y += 6;
  auto run = trailRun(pts);
  // With selecterr 1, the refit drops the three 6 px outliers (pass 0). With selecterr 0, one fit
  // keeps all points, and its error stays large.
  run->params.selecterr = 1;
  const TrailRow row = measureTrail(*run, 0, sky, 30, nullptr);
  for (int i = 0; i < 11; ++i)
    EXPECT_EQ(run->objects[i].pass, (i == 3 || i == 5 || i == 7) ? 0 : 1) << i;
  EXPECT_LT(row.cdegmax, 0.01);  // the refit's own maximum, over the passed points

  run = trailRun(pts);
  run->params.selecterr = 0;
  const TrailRow once = measureTrail(*run, 0, sky, 30, nullptr);
  for (int i = 0; i < 11; ++i) EXPECT_EQ(run->objects[i].pass, 1);
  EXPECT_GT(once.cdegmax, 0.1);
}

TEST(LineFit, Cases) {
  const double t[] = {0, 1, 2, 3, 3, 3};
  const double y[] = {1, 3, 5, 7, 2, 4};
  struct Case {
    int lo, hi;
    double t0, value, sd;
  };
  // Ranges are lo..hi inclusive. The first case fits y = 2t + 1 and reads it at t0 10, giving 21.
  // The third has all times equal to 3, so the mean 13/3 is returned.
  const Case cases[] = {
      {0, 3, 10, 21, 0},                        // y = 2t + 1
      {2, 2, 10, 5, 0},                         // one point
      {3, 5, 0, 13.0 / 3, 0},                   // all at one time: the mean
      {2, 4, 0, 7.5, std::sqrt(50.0 / 3) / 1},  // a residual is left
  };
  for (const Case& c : cases) {
    double sd = -1;
    const double v = fitLine(t, y, c.lo, c.hi, c.t0, &sd);
    if (c.lo == 2 && c.hi == 4) {
      // Points (2,5), (3,7), (3,2): slope -0.5, intercept 6 -> value 6 at 0.
      EXPECT_NEAR(v, 6.0, 1e-12);
      // The residuals are 0, 2.5 and -2.5, and the sum of squares is divided by the point count,
      // 3.
      EXPECT_NEAR(sd, std::sqrt((0.0 + 6.25 + 6.25) / 3), 1e-12);
      continue;
    }
    EXPECT_NEAR(v, c.value, 1e-12) << c.lo << ".." << c.hi;
    EXPECT_NEAR(sd, c.sd, 1e-12);
  }
}

TEST(Smoothing, WindowsOfASevenObjectTrail) {
  // For seven objects every window ends at 5. Windows start at 1 up to index 4, then at i - 2.
  const int want[7][2] = {{1, 5}, {1, 5}, {1, 5}, {1, 5}, {2, 5}, {3, 5}, {4, 5}};
  for (int i = 0; i < 7; ++i) {
    int lo, hi;
    smoothingWindow(i, 7, &lo, &hi);
    EXPECT_EQ(lo, want[i][0]) << i;
    EXPECT_EQ(hi, want[i][1]) << i;
  }
}

TEST(Smoothing, TrailAcrossRaZeroStaysContinuous) {
  // The view is centred on ra 0, so the trail crosses from near 360 to near 0.
  GnomonicSky sky(0, 0, kPixPerRad, kW, kH);
  auto run = trailRun(straightLine(9, 300, 240, 5, 0.5));
  const TrailRow row = measureTrail(*run, 0, sky, 30, nullptr);
  double minRa = 360, maxRa = 0;
  for (int i = 0; i < 9; ++i) {
    const FieldObject& o = run->objects[i];
    EXPECT_GE(o.raFit, 0);
    EXPECT_LT(o.raFit, 360);
    EXPECT_NEAR(angleBetween(o.ra, o.dec, o.raFit, o.decFit), 0, 1e-3) << i;
    minRa = std::fmin(minRa, o.raFit);
    maxRa = std::fmax(maxRa, o.raFit);
  }
  EXPECT_GT(maxRa, 359);  // both sides of 0 are present
  EXPECT_LT(minRa, 1);
  // Each step is sqrt(5^2 + 0.5^2) = 5.025 px, times 56/640 degrees, times 30 frames, about 13.2
  // deg/s.
  EXPECT_NEAR(row.av, 5.025 * 56 / 640 * 30, 0.05);
}

TEST(Smoothing, DeclinationMajorTrail) {
  GnomonicSky sky(60, 10, kPixPerRad, kW, kH);
  // The trail moves 20 px down and 0.5 across a frame, so declination is the major motion.
  auto run = trailRun(straightLine(9, 320, 160, 0.5, 20));
  const TrailRow row = measureTrail(*run, 0, sky, 30, nullptr);
  // The smoothed point is on the right crossing of the circle, close to the raw one.
  for (int i = 0; i < 9; ++i) {
    const FieldObject& o = run->objects[i];
    EXPECT_NEAR(angleBetween(o.ra, o.dec, o.raFit, o.decFit), 0, 0.05) << i;
  }
  const FieldObject& a = run->objects[4];
  const FieldObject& b = run->objects[5];
  // Speed is compared with the raw step between objects 4 and 5, times 30 frames a second.
  EXPECT_NEAR(row.av, angleBetween(a.ra, a.dec, b.ra, b.dec) * 30, 0.01 * row.av);
}

TEST(AngularVelocity, Indexes) {
  struct Case {
    int n, inter;
    AvIndexes want;
  };
  // Expected H, H1, S and E for each trail length, progressive (0) and interlaced (1).
  const Case cases[] = {
      {2, 0, {0, 1, 0, 1}},    {3, 0, {1, 1, 1, 2}}, {4, 0, {1, 2, 1, 2}}, {7, 0, {3, 2, 3, 4}},
      {40, 0, {15, 2, 3, 26}}, {5, 1, {2, 2, 2, 3}}, {6, 1, {2, 4, 3, 4}}, {80, 1, {30, 4, 3, 53}},
  };
  for (const Case& c : cases) {
    const AvIndexes ix = avIndexes(c.n, stepConstants(c.inter != 0));
    EXPECT_EQ(ix.H, c.want.H) << c.n;
    EXPECT_EQ(ix.H1, c.want.H1) << c.n;
    EXPECT_EQ(ix.S, c.want.S) << c.n;
    EXPECT_EQ(ix.E, c.want.E) << c.n;
  }
}

TEST(AngularVelocity, TwoObjectTrail) {
  GnomonicSky sky(100, 30, kPixPerRad, kW, kH);
  auto run = trailRun(straightLine(2, 300, 240, 10, 0, 30));
  const TrailRow row = measureTrail(*run, 0, sky, 30, nullptr);
  // 10 px a frame is 10 * 56/640 * 30 = 26.25 deg/s.
  EXPECT_NEAR(row.av, 10 * 56.0 / 640 * 30, 0.05);
  EXPECT_EQ(row.av1, 0);
  EXPECT_EQ(row.ave, -1);
  EXPECT_EQ(row.rae, -1);
  // With two objects, Tse is -fno0/rate = -30/30, and ave and rae keep -1.
  EXPECT_DOUBLE_EQ(row.Tse, -30 / 30.0);
  EXPECT_DOUBLE_EQ(row.avs, row.av);
}

TEST(AngularVelocity, SameStepPairSpansANeighbour) {
  GnomonicSky sky(100, 30, kPixPerRad, kW, kH);
  std::vector<Point> pts = {{300, 240, 30}, {310, 240, 31}, {312, 240, 31}, {320, 240, 32}};
  auto run = trailRun(pts);
  measureTrail(*run, 0, sky, 30, nullptr);
  // Pair 1 (fno 31, 31) becomes (0, 2): 12 px over one frame.
  const double perPixel = 56.0 / 640 * 30;
  // fitY[1] is the same-step pair measured from object 0 to 2: 12 px over one frame, about 31.5
  // deg/s. fitY[0] is 10 px, 26.25.
  EXPECT_NEAR(run->fitY[1], 12 * perPixel, 0.05);
  EXPECT_NEAR(run->fitY[0], 10 * perPixel, 0.05);
}

TEST(AngularVelocity, TooFastIsReportedAsZero) {
  GnomonicSky sky(100, 30, kPixPerRad, kW, kH);
  // 76 px a frame at 30 frames a second is about 200 degrees a second.
  auto run = trailRun(straightLine(6, 80, 240, 76, 0));
  const TrailRow row = measureTrail(*run, 0, sky, 30, nullptr);
  // av and av1 are zeroed, while avs keeps the raw speed above 180.
  EXPECT_EQ(row.av, 0);
  EXPECT_EQ(row.av1, 0);
  EXPECT_GT(row.avs, 180);
}

TEST(TrailRow, UniformTrailGivesItsSpeedEndsAndTiming) {
  GnomonicSky sky(100, 30, kPixPerRad, kW, kH);
  // Interlaced: 60 fields a second, 4 px a field.
  auto run = trailRun(straightLine(20, 200, 200, 4, 3, 61), 1, 60);
  const TrailRow row = measureTrail(*run, 0, sky, 30, nullptr);
  EXPECT_EQ(row.fs, 61);
  EXPECT_EQ(row.fe, 80);
  EXPECT_EQ(row.fN, 20);
  EXPECT_EQ(row.sN, 20);
  // The span is (80 - 61) / 60 seconds.
  EXPECT_DOUBLE_EQ(row.sec, 19 / 60.0);
  EXPECT_DOUBLE_EQ(row.delay, 61 / 60.0 - 1.0);
  EXPECT_EQ(row.pix, 80);
  EXPECT_NEAR(row.x1, 200, 0.1);
  EXPECT_NEAR(row.y1, 200, 0.1);
  EXPECT_NEAR(row.x2, 276, 0.1);
  // The end is the start plus 19 steps: 200 + 19*4 = 276 and 200 + 19*3 = 257.
  EXPECT_NEAR(row.y2, 257, 0.1);
  EXPECT_EQ(row.io, 3);
  // 5 px a field near the centre of a 56-degree gnomonic view.
  EXPECT_NEAR(row.av, 5 * 56.0 / 640 * 60, 0.03 * 5 * 56.0 / 640 * 60);
  EXPECT_NEAR(row.av1, row.av, 0.03 * row.av);
  EXPECT_LT(row.cdegmax, 1e-6);
  // ram and evm are the smoothed position of the object at index H.
  const FieldObject& m = run->objects[avIndexes(20, stepConstants(true)).H];
  EXPECT_DOUBLE_EQ(row.ram, m.raFit);
  EXPECT_DOUBLE_EQ(row.evm, m.decFit);
  EXPECT_GT(row.Tse, 0);
}

TEST(TrailRow, ShortTrailsKeepTheirRawEnds) {
  GnomonicSky sky(100, 30, kPixPerRad, kW, kH);
  auto pts = straightLine(5, 2, 200, 4, 0);
  pts[2].y += 1;
  auto run = trailRun(pts);
  const TrailRow row = measureTrail(*run, 0, sky, 30, nullptr);
  EXPECT_EQ(row.x1, 2);  // raw centre, inside the 3-pixel margin? no: x1 = 2
  // Per the InsideFlags cases, x1 of 2 is not inside (3 < x < W-4), so only the end bit 2 stays
  // set.
  EXPECT_EQ(row.io, 2);
  // A short trail keeps the raw az of its first object, not a smoothed one.
  EXPECT_EQ(row.az1, run->objects[0].az);
}

TEST(TrailRow, EmptyFallbackTrailIsPlacedAtTheTrigger) {
  GnomonicSky sky(100, 30, kPixPerRad, kW, kH);
  for (int inter : {0, 1}) {
    auto run = trailRun({{0, 0, 0}}, inter);
    const TrailRow row = measureTrail(*run, 0, sky, 30, nullptr);
    // The single object has fno 0, yet fs comes out 31 progressive or 61 interlaced.
    EXPECT_EQ(row.fs, inter ? 61 : 31);
    EXPECT_EQ(row.fe, row.fs);
    EXPECT_EQ(row.fN, 1);
    EXPECT_EQ(row.av, 0);
    EXPECT_TRUE(std::isfinite(row.raP));
    EXPECT_TRUE(std::isfinite(row.cdeg));
    EXPECT_EQ(row.io, 0);
  }
}

TEST(TrailRow, InsideFlags) {
  struct Case {
    double x1, y1, x2, y2;
    int io;
  };
  const Case cases[] = {
      {4, 4, 635, 475, 3}, {3, 100, 100, 100, 2}, {100, 100, 100, 476, 1}, {636, 100, 100, 3, 0}};
  for (const Case& c : cases) EXPECT_EQ(insideFlags(c.x1, c.y1, c.x2, c.y2, kW, kH), c.io);
}

TEST(TrailRow, FieldOrderSuspicion) {
  AnalysisParams p;
  p.inter = 1;
  p.bbfc = 1;
  TrailRow row;
  row.len = 20;
  row.Z = 8;  // (2*20 - 2)/5 = 7 < 8
  row.SX = -1;
  row.SY = -2;
  // Among these inputs, only "spo" with interlace, bbfc, Z above the bound and negative SX and SY
  // gives true. Changing any one of these gives false.
  EXPECT_TRUE(fieldOrderLooksReversed(p, row, "spo"));
  EXPECT_FALSE(fieldOrderLooksReversed(p, row, "__noise"));
  EXPECT_FALSE(fieldOrderLooksReversed(p, row, "_E1"));
  row.Z = 7;
  EXPECT_FALSE(fieldOrderLooksReversed(p, row, "spo"));
  row.Z = 8;
  row.SY = 1;
  EXPECT_FALSE(fieldOrderLooksReversed(p, row, "spo"));
  row.SY = -2;
  p.bbfc = 0;
  EXPECT_FALSE(fieldOrderLooksReversed(p, row, "spo"));
}

TEST(TrailRow, ZigZagOfSwappedFieldsIsCounted) {
  GnomonicSky sky(100, 30, kPixPerRad, kW, kH);
  // Fields taken in the wrong order: every pair of positions is swapped.
  std::vector<Point> pts;
  for (int i = 0; i < 16; ++i) {
    // i ^ 1 swaps each pair, so positions run in order 1, 0, 3, 2, and so on, and zig-zag back
    // each pair.
    const int j = i ^ 1;
    pts.push_back({200 + 4.0 * j, 200 + 3.0 * j, 61 + i});
  }
  auto run = trailRun(pts, 1, 60);
  run->params.bbfc = 1;
  const TrailRow row = measureTrail(*run, 0, sky, 30, nullptr);
  // 14 of the 15 steps between the 16 points reverse direction and are counted.
  EXPECT_EQ(row.Z, 14);
  EXPECT_LT(row.SX, 0);
  EXPECT_LT(row.SY, 0);
  EXPECT_TRUE(fieldOrderLooksReversed(run->params, row, "spo"));
}

TEST(TrailRow, LogLinesFollowTheTrail) {
  GnomonicSky sky(100, 30, kPixPerRad, kW, kH);
  auto run = trailRun(straightLine(8, 200, 200, 4, 3));
  char* buf = nullptr;
  size_t size = 0;
  // open_memstream gathers the log in memory. The buffer is filled by fclose and freed after
  // copying.
  FILE* log = open_memstream(&buf, &size);
  measureTrail(*run, 0, sky, 30, log);
  std::fclose(log);
  const std::string text(buf, size);
  free(buf);
  // rfind from position 0 returning 0 means the text starts with this header line.
  EXPECT_EQ(
      text.rfind("-- trail #0 len=8 count=32 bmax=0 bmaxpixs=0 lsum=     0.0 interlace=0 bbf=0\n",
                 0),
      0u);
  EXPECT_NE(text.find("Average Pole 1 alpha="), std::string::npos);
  EXPECT_NE(text.find("---- trail 1 end  f=   8 pixs=32"), std::string::npos);
  EXPECT_NE(text.find("   .... ra is major move\n"), std::string::npos);
  EXPECT_NE(text.find("   Angular Velocity  (Average pole correction)\n"), std::string::npos);
  EXPECT_NE(text.find("  *fno=  33-  34 time="), std::string::npos);
  EXPECT_NE(text.find("   Angular Velocity (Minmum square Method)\n"), std::string::npos);
  EXPECT_NE(text.find("   ==== Angular velocity measured at fno=33 : ra="), std::string::npos);
}

}  // namespace
}  // namespace kv2

namespace kv2 {
namespace {

TEST(ProfileSky, PixelRoundTripThroughTheSky) {
  CameraProfile profile;
  profile.p_az = 200;
  profile.p_ev = 50;
  profile.p_rot = 3;
  ProfileSkyMapping sky(profile, 640, 480, 60000.25, 123.4);
  for (const auto& p :
       {std::pair{321.3, 241.7}, std::pair{100.5, 60.25}, std::pair{600.0, 400.0}}) {
    double az, ev, ra, dec, az2, ev2, x, y;
    sky.pixelToHorizontal(p.first, p.second, &az, &ev);
    sky.horizontalToEquatorial(az, ev, &ra, &dec);
    sky.equatorialToHorizontal(ra, dec, &az2, &ev2);
    ASSERT_TRUE(sky.projectToPixel(az2, ev2, &x, &y)) << p.first;
    EXPECT_NEAR(x, p.first, 0.01);
    EXPECT_NEAR(y, p.second, 0.01);
  }
  double x, y;
  // The camera looks at az 200, ev 50, so a point at az 20 below the horizon is behind it and
  // gives no pixel.
  EXPECT_FALSE(sky.projectToPixel(20, -30, &x, &y));  // behind the camera
}

}  // namespace
}  // namespace kv2
