// The generator's sky geometry and meteor model.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/recording_ui.h"
#include "tools/synth/synth_rng.h"
#include "tools/synth/synth_sky.h"
#include "tools/synth/synth_streams.h"

namespace kv2::test {
namespace {

using namespace kv2::synth;

// Pixel to sky and back must land within 0.02 px at nine points with rotation and offset set.
TEST(SynthSky, LensRoundTripsAndIsLinearWithoutDistortion) {
  CameraProfile p;
  p.p_rot = 12;
  p.p_dx = 3;
  p.p_dy = -2;
  LensModel lens(p, 640, 480);
  for (double x : {40.0, 320.0, 600.0})
    for (double y : {30.0, 240.0, 450.0}) {
      double az, el, x2, y2;
      lens.pixelToHorizontal(x, y, az, el);
      ASSERT_EQ(lens.projectToPixel(az, el, x2, y2), 1);
      EXPECT_NEAR(x2, x, 0.02);
      EXPECT_NEAR(y2, y, 0.02);
    }
  CameraProfile linear;
  // With the distortion terms and p_atc at zero the projection is expected to be linear.
  linear.p_k2 = linear.p_k3 = linear.p_k4 = 0;
  linear.p_atc = 0;
  LensModel flat(linear, 640, 480);
  double x, y;
  // 10 degrees above the axis: 10 x 640 / 56 pixels above the centre (y grows upward).
  ASSERT_EQ(flat.projectToPixel(linear.p_az, linear.p_ev + 10, x, y), 1);
  // On the axis azimuth the point stays on the centre column, 640 / 2.
  EXPECT_NEAR(x, 320, 1e-6);
  EXPECT_NEAR(y, 240 + 10 * 640 / 56.0, 1e-6);
}

TEST(SynthSky, TimeAndCoordinates) {
  // Noon on 1 January 2000 is the well-known MJD 51544.5.
  EXPECT_DOUBLE_EQ(mjdFromCalendar(2000, 1, 1, 12, 0, 0), 51544.5);
  ClockTime t{2010, 12, 31, 23, 59, 45.0, 0};
  // 45 + 30 seconds carries through minute, hour, day, month and year: 75 s becomes 15 s of the
  // next minute.
  ClockTime u = addSeconds(t, 30);
  EXPECT_EQ(u.year, 2011);
  EXPECT_EQ(u.month, 1);
  EXPECT_EQ(u.day, 1);
  EXPECT_EQ(u.hour, 0);
  EXPECT_NEAR(u.second, 15.0, 1e-6);
  SkyTime s = skyTimeOf({2026, 8, 12, 22, 0, 0, 21600}, 139.0);
  // The day difference times 86400 seconds must come to 69.184 s.
  EXPECT_NEAR((s.mjdTt - s.mjdUt) * 86400, 69.184, 1e-3);
  for (double az : {0.0, 100.0, 180.0, 270.0}) {
    double ra, dec, az2, el2;
    // Each azimuth at elevation 40 goes to right ascension and declination and back, and must
    // return within 1e-7 degrees.
    horizontalToEquatorial(s.mjdTt, s.lstDeg, 35, az, 40, ra, dec);
    equatorialToHorizontal(s.mjdTt, s.lstDeg, 35, ra, dec, az2, el2);
    EXPECT_NEAR(angularDistanceDeg(az, 40, az2, el2), 0, 1e-7);
  }
  // The Perseids' maximum (solar longitude 140) falls on 12-13 August.
  double lambda = solarLongitudeDeg(mjdFromCalendar(2026, 8, 12, 18, 0, 0));
  EXPECT_NEAR(lambda, 140.0, 0.6);
}

TEST(SynthStreams, ActivityWindowAndRadiantDrift) {
  Stream s;
  s.sol1 = 120;
  s.sol2 = 130;
  s.solp = 125;
  // With sol1 120 and sol2 130 the test expects activity to reach about ten degrees past each end:
  // 110.2 and 139.8 are in, 110.1 and 139.9 out.
  EXPECT_FALSE(streamActive(s, 110.1));
  EXPECT_TRUE(streamActive(s, 110.2));
  EXPECT_TRUE(streamActive(s, 139.8));
  EXPECT_FALSE(streamActive(s, 139.9));
  s.rap = 100;
  s.decp = 20;
  double ra, dec;
  streamRadiant(s, 125, ra, dec);
  // At solp the radiant is exactly rap and decp.
  EXPECT_NEAR(ra, 100, 1e-9);
  s.dra = 1.0;
  s.ddec = -0.2;
  // 0.9856… degrees is 360 / 365.25, one day of solar longitude; five days give 100 + 5 × 1.0 =
  // 105 and 20 − 5 × 0.2 = 19.
  streamRadiant(s, 125 + 0.9856262833675564 * 5, ra, dec);  // five days later
  EXPECT_NEAR(ra, 100 + 5 * 1.0, 0.1);
  EXPECT_NEAR(dec, 20 - 5 * 0.2, 0.1);
}

TEST(SynthStreams, AngularVelocityInvertsTheEntrySpeedModel) {
  struct Case {
    double v, d, ev;
  };
  // Each speed, d and ev case converts to an angular velocity and back within 1e-6.
  for (Case c : {Case{59, 90, 40}, Case{23, 40, 60}, Case{70, 120, 25}, Case{40, 20, 80}}) {
    double av = angularVelocityForEntrySpeed(c.v, c.d, c.ev);
    ASSERT_GT(av, 0);
    EXPECT_NEAR(entrySpeedForAngularVelocity(av, c.d, c.ev), c.v, 1e-6);
  }
  // Faster meteors cross the sky faster at the same place.
  EXPECT_GT(angularVelocityForEntrySpeed(70, 90, 40), angularVelocityForEntrySpeed(30, 90, 40));
  double vInf;
  EXPECT_NEAR(zenithAttractedElevation(30, 40, vInf), 30, 2.0);
  // sqrt(1600 + 124.98) = sqrt(1724.98), about 41.53.
  EXPECT_NEAR(vInf, std::sqrt(40 * 40 + 124.98), 1e-9);
  // Gravity lifts the apparent radiant towards the zenith, slow meteors most.
  EXPECT_GT(zenithAttractedElevation(30, 15, vInf), 30);
  EXPECT_GT(std::fabs(zenithAttractedElevation(30, 15, vInf) - 30),
            std::fabs(zenithAttractedElevation(30, 60, vInf) - 30));
}

TEST(SynthStreams, CatalogueFileIsReadByColumnPosition) {
  TempDir dir;
  // Columns are matched by position: the empty a to incl fields still leave sdr and sdv in the
  // last two.
  writeFile(dir.file("streams.csv"),
            "mk,code,index,solp,sol1,sol2,rap,decp,vg,dra,ddec,dvg,a,q,e,peri,node,incl,sdr,sdv\n"
            "*,PER,7,140.4,123,147,49.2,58.1,59.1,1.44,0.23,0.03,,,,,,,2.5,1.8\n"
            "*,,8,1,2,3,4,5,6,7,8,9,,,,,,,1,1\n"
            "short,row\n");
  std::vector<Stream> streams;
  ASSERT_TRUE(readStreamCatalogue(dir.file("streams.csv"), streams));
  // Only the PER row is kept; the row with no code and the two-field row are skipped.
  ASSERT_EQ(streams.size(), 1u);
  EXPECT_EQ(streams[0].code, "PER");
  EXPECT_DOUBLE_EQ(streams[0].rap, 49.2);
  EXPECT_DOUBLE_EQ(streams[0].sdr, 2.5);
  EXPECT_DOUBLE_EQ(streams[0].sdv, 1.8);
  EXPECT_FALSE(readStreamCatalogue(dir.file("missing.csv"), streams));
}

TEST(SynthRng, StreamsAreReproducibleAndNoiseTableIsNormal) {
  Pcg32 a(42), b(42), c(43);
  bool differs = false;
  for (int i = 0; i < 100; ++i) {
    uint32_t x = a.next();
    // Equal seeds give equal sequences; seed 43 must differ somewhere in 100 draws.
    EXPECT_EQ(x, b.next());
    differs = differs || x != c.next();
  }
  EXPECT_TRUE(differs);
  const float* t = normalQuantileTable();
  double sum = 0, sum2 = 0;
  // The 65536-entry table must be non-decreasing, with mean 0 and root mean square 1 within 0.01.
  for (int i = 0; i < 65536; ++i) {
    sum += t[i];
    sum2 += t[i] * t[i];
    if (i) {
      ASSERT_GE(t[i], t[i - 1]);
    }
  }
  EXPECT_NEAR(sum / 65536, 0, 1e-6);
  EXPECT_NEAR(std::sqrt(sum2 / 65536), 1.0, 0.01);
  for (int i = 0; i < 1000; ++i) {
    // Both ends of range are inclusive: 3, 4 and 5 are valid.
    int r = a.range(3, 5);
    ASSERT_TRUE(r >= 3 && r <= 5);
  }
}

}  // namespace
}  // namespace kv2::test
