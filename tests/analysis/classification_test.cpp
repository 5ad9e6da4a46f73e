// Type classes and stream matching on hand-built object rows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "analysis/classification_type.h"
#include "analysis/stream_matching.h"
#include "analysis/stream_radiant.h"
#include "tests/analysis/classification_fixture.h"

namespace kv2::test {
namespace {

TEST(TypeClass, ThresholdsInTableOrder) {
  const TypeThresholds t;
  struct Case {
    int pix;
    float sec, av, cdeg;
    const char* expected;
  } cases[] = {
      {0, 1.0f, 10, 0.01f, "__none"},
      {40, 0.05f, 10, 0.01f, "__noise"},
      {51, 0.05f, 10, 0.01f, "__flash"},
      {50, 0.05f, 10, 0.01f, "__noise"},
      {40, 0.06f, 10, 0.01f, "spo"},
      {400, 0.5f, 40.0f, 0.01f, "spo"},
      {400, 0.5f, 40.01f, 0.01f, "__fast"},
      {400, 0.5f, 0.49f, 0.01f, "__slow"},
      {400, 0.5f, 0.5f, 0.15f, "spo"},
      {400, 0.5f, 10, 0.151f, "__curve"},
      // The order decides: short and fast is noise, slow and curved is slow.
      {40, 0.01f, 90, 1.0f, "__noise"},
      {400, 0.5f, 0.1f, 1.0f, "__slow"},
  };
  for (const Case& c : cases)
    EXPECT_STREQ(kTypeClassNames[typeClassOf(c.pix, c.sec, c.av, c.cdeg, t)], c.expected)
        << c.pix << " px " << c.sec << " s " << c.av << " deg/s " << c.cdeg << " deg";
}

TEST(StreamRadiant, ActivityWindowWidenedByTheDays) {
  const double w = 10 * 360 / 365.25;  // AP.c_ddays = 10
  EXPECT_FALSE(streamActiveAt(120, 130, 110.13, w));
  EXPECT_TRUE(streamActiveAt(120, 130, 110.15, w));
  EXPECT_TRUE(streamActiveAt(120, 130, 139.85, w));
  EXPECT_FALSE(streamActiveAt(120, 130, 139.87, w));
  // A window across the equinox.
  EXPECT_TRUE(streamActiveAt(355, 5, 2, w));
  EXPECT_FALSE(streamActiveAt(355, 5, 20, w));
}

TEST_F(ClassificationTest, RadiantDriftsBothWaysAlongItsGreatCircle) {
  const int fixed = addStream({"FIX", 125, 120, 130, 100, 20, 30});
  const int drift = addStream({"DRF", 125, 120, 130, 100, 20, 30, -0.5, -0.2});
  const double tenDays = 10 * 0.9856262833675564;
  double ra, dec;
  streamRadiant(*streams, fixed, 125 + tenDays, &ra, &dec);
  EXPECT_FLOAT_EQ(ra, 100);
  EXPECT_FLOAT_EQ(dec, 20);
  streamRadiant(*streams, drift, 125, &ra, &dec);
  EXPECT_NEAR(ra, 100, 1e-6);
  EXPECT_NEAR(dec, 20, 1e-6);
  streamRadiant(*streams, drift, 125 + tenDays, &ra, &dec);
  EXPECT_NEAR(ra, 95, 0.1);
  EXPECT_NEAR(dec, 18, 0.1);
  double raBack, decBack;
  streamRadiant(*streams, drift, 125 - tenDays, &raBack, &decBack);
  EXPECT_NEAR(raBack, 105, 0.1);
  EXPECT_NEAR(decBack, 22, 0.1);
}

// Zenith attraction against the classical form tan(dZ/2) = (Vinf - Vg) /
// (Vinf + Vg) tan(Z/2), with Z the apparent zenith distance: the apparent
// radiant lies nearer the zenith than the geocentric one.
TEST(StreamRadiant, ZenithAttractionLiftsTheRadiant) {
  for (double ev : {5.0, 30.0, 60.0, 85.0}) {
    for (double v : {12.0, 35.0, 70.0}) {
      double vInf;
      const double apparent = zenithAttractedElevation(ev, v, &vInf);
      EXPECT_NEAR(vInf, std::sqrt(v * v + 124.98), 1e-9);
      EXPECT_GT(apparent, ev);
      const double Z = (90 - apparent) * kDegToRad, dZ = (apparent - ev) * kDegToRad;
      EXPECT_NEAR(std::tan(dZ / 2), (vInf - v) / (vInf + v) * std::tan(Z / 2), 1e-9)
          << ev << " deg, " << v << " km/s";
    }
  }
  double vInf;
  EXPECT_NEAR(zenithAttractedElevation(90, 20, &vInf), 90, 1e-9);
  EXPECT_EQ(zenithAttractedElevation(40, 0.1, &vInf), 40);
  EXPECT_EQ(vInf, 0.1);
}

TEST_F(ClassificationTest, MeteorFromAnActiveRadiantTakesTheStreamCode) {
  const int s = addStream({"PER", 140, 123, 147, 49, 58, 59});
  double ra, dec, vInf;
  apparentRadiant(s, &ra, &dec, &vInf);
  const int row = meteorRow(ra, dec, 30, 200, vInf);
  TempDir dir;
  FILE* log = std::fopen(dir.file("log.txt").c_str(), "w");
  StreamMatch match;
  EXPECT_EQ(classifyStream(*objects, row, *streams, sky, params, log, -1, &match), 1);
  std::fclose(log);
  EXPECT_EQ(cls(row), "PER");
  EXPECT_EQ(match.stream, s);
  EXPECT_NEAR(match.ra, ra, 1e-9);
  EXPECT_LT(objects->GetFloat(row, ObjCol::dr), 0.01);
  EXPECT_NEAR(objects->GetFloat(row, ObjCol::Vo), vInf, 0.05);
  EXPECT_NEAR(objects->GetFloat(row, ObjCol::dv), 0, 0.1);
  EXPECT_EQ(streams->GetUnsigned(s, StreamCol::sel), 1u);
  EXPECT_EQ(streams->GetInt(s, StreamCol::valid), 1);
  EXPECT_NEAR(streams->GetFloat(s, StreamCol::dsol), 0, 1e-4);
  // The beginning height follows the velocity model: 80 km + 0.5 km per km/s.
  EXPECT_NEAR(objects->GetFloat(row, ObjCol::h1), 80 + 0.5 * vInf, 0.2);
  // The start point's ground position at that height.
  double c, ground, lng, lat;
  groundDistanceToHeight(sky.lat, sky.alt, objects->GetFloat(row, ObjCol::ev1),
                         objects->GetFloat(row, ObjCol::h1), &c, &ground);
  destinationPointSigned(sky.lng, sky.lat, objects->GetFloat(row, ObjCol::az1), c, &lng, &lat);
  EXPECT_NEAR(objects->GetFloat(row, ObjCol::lng1), lng, 1e-4);
  EXPECT_NEAR(objects->GetFloat(row, ObjCol::lat1), lat, 1e-4);
  const std::string text = readFile(dir.file("log.txt"));
  EXPECT_NE(text.find("--- metoer classification ---- at sol=140.0 ---\n"), std::string::npos);
  EXPECT_NE(text.find("     PER dsol=  0.0 ref ra="), std::string::npos) << text;
  EXPECT_NE(text.find("... passed\n"), std::string::npos) << text;
  EXPECT_NE(text.find("--->PER r=0.0deg  lng1="), std::string::npos) << text;
}

TEST_F(ClassificationTest, OrderAndDistanceTests) {
  const int s = addStream({"GEM", 140, 123, 147, 49, 58, 34, 0, 0, 0, 1.0, 1.0});
  double ra, dec, vInf;
  apparentRadiant(s, &ra, &dec, &vInf);
  // sdr 1 x Nr 3: 3 degrees off the great circle pass.
  struct Case {
    double off;
    bool reversed;
    const char* expected;
    const char* logged;
  } cases[] = {
      {2.9, false, "GEM", "passed"},
      {3.1, false, "spo", ".. r too big\n"},
      {0.0, true, "spo", " .... invalidf order(radant-p2-p1)\n"},
  };
  for (const Case& c : cases) {
    const int row = meteorRow(ra, dec, 25, 100, vInf, c.off, c.reversed);
    TempDir dir;
    FILE* log = std::fopen(dir.file("log.txt").c_str(), "w");
    classifyStream(*objects, row, *streams, sky, params, log, -1, nullptr);
    std::fclose(log);
    EXPECT_EQ(cls(row), c.expected) << c.off << (c.reversed ? " reversed" : "");
    if (!c.reversed) {
      EXPECT_NEAR(streams->GetFloat(s, StreamCol::dR), c.off, 0.02);
    }
    EXPECT_NE(readFile(dir.file("log.txt")).find(c.logged), std::string::npos) << c.off;
  }
}

TEST_F(ClassificationTest, VelocityTestLimit) {
  // Limit Nv x sdv / v x 100 = 20 x 1.5 / 40 x 100 = 75 percent.
  const int s = addStream({"SLW", 140, 123, 147, 300, 40, 40});
  double ra, dec, vInf;
  apparentRadiant(s, &ra, &dec, &vInf);
  struct Case {
    double factor;  // entry speed over vInf
    bool passes;
  } cases[] = {{1.70, true}, {1.80, false}, {0.30, true}, {0.24, false}};
  for (const Case& c : cases) {
    // 0.24 x vInf is below 12 km/s: the range test fails it too.
    const int row = meteorRow(ra, dec, 40, 300, vInf * c.factor);
    classifyStream(*objects, row, *streams, sky, params, nullptr, -1, nullptr);
    EXPECT_EQ(cls(row), c.passes ? "SLW" : "spo") << c.factor;
    EXPECT_NEAR(streams->GetFloat(s, StreamCol::dvg_pct), (c.factor - 1) * 100, 0.5);
    EXPECT_NEAR(streams->GetFloat(s, StreamCol::vgc), vInf * c.factor, 0.05);
  }
}

TEST_F(ClassificationTest, NearestPassingStreamWinsAndTheEarlierRowOnTies) {
  const int far = addStream({"FAR", 140, 123, 147, 49, 58, 40, 0, 0, 0, 3, 1.5});
  const int near = addStream({"NEA", 140, 123, 147, 49, 58, 40, 0, 0, 0, 3, 1.5});
  const int twin = addStream({"TWN", 140, 123, 147, 49, 58, 40, 0, 0, 0, 3, 1.5});
  const int off = addStream({"OFF", 140, 160, 170, 49, 58, 40});  // not active
  // FAR's radiant 2 degrees aside of a path running north: passing, but farther.
  double ra, dec, vInf;
  apparentRadiant(near, &ra, &dec, &vInf);
  const int row = meteorRow(ra, dec, 30, 10, vInf);
  streams->SetFloat(far, StreamCol::rap, 49 + 3.8f);  // about 2 degrees east
  StreamMatch match;
  ASSERT_EQ(classifyStream(*objects, row, *streams, sky, params, nullptr, -1, &match), 1);
  EXPECT_EQ(cls(row), "NEA");
  EXPECT_GT(streams->GetFloat(far, StreamCol::dR), streams->GetFloat(near, StreamCol::dR));
  EXPECT_EQ(streams->GetFloat(twin, StreamCol::dR), streams->GetFloat(near, StreamCol::dR));
  EXPECT_EQ(streams->GetUnsigned(twin, StreamCol::sel), 0u);
  EXPECT_EQ(streams->GetInt(off, StreamCol::valid), 0);
  // Against the twin alone the twin is chosen.
  objects->SetText(row, ObjCol::class_, "spo");
  EXPECT_EQ(classifyStream(*objects, row, *streams, sky, params, nullptr, twin, &match), 1);
  EXPECT_EQ(cls(row), "TWN");
  // A stream not in use is never tried.
  streams->SetUnsigned(near, StreamCol::in_use, 0);
  streams->SetUnsigned(twin, StreamCol::in_use, 0);
  streams->SetUnsigned(far, StreamCol::in_use, 0);
  EXPECT_EQ(classifyStream(*objects, row, *streams, sky, params, nullptr, -1, &match), 0);
  EXPECT_EQ(cls(row), "spo");
}

TEST_F(ClassificationTest, HandClassifiedRowsAndEClasses) {
  const int s = addStream({"PER", 140, 123, 147, 49, 58, 59});
  double ra, dec, vInf;
  apparentRadiant(s, &ra, &dec, &vInf);
  // Chosen by hand: matching over all streams leaves the row alone.
  const int hand = meteorRow(ra, dec, 30, 200, vInf);
  objects->SetUnsigned(hand, ObjCol::m, 1);
  objects->SetText(hand, ObjCol::class_, "XYZ");
  objects->SetFloat(hand, ObjCol::dr, 7);
  EXPECT_EQ(classifyStream(*objects, hand, *streams, sky, params, nullptr, -1, nullptr), 0);
  EXPECT_EQ(cls(hand), "XYZ");
  EXPECT_EQ(objects->GetFloat(hand, ObjCol::dr), 7);
  // Re-class: the type class first, so the hand-chosen code becomes "spo".
  classifyType(*objects, hand, TypeThresholds{});
  EXPECT_EQ(classifyStream(*objects, hand, *streams, sky, params, nullptr, -1, nullptr), 0);
  EXPECT_EQ(cls(hand), "spo");
  // An E-class or a type class is never matched.
  for (const char* name : {"_bird", "__slow"}) {
    const int row = meteorRow(ra, dec, 30, 200, vInf);
    objects->SetText(row, ObjCol::class_, name);
    EXPECT_EQ(classifyStream(*objects, row, *streams, sky, params, nullptr, -1, nullptr), 0);
    EXPECT_EQ(cls(row), name);
    EXPECT_EQ(objects->GetFloat(row, ObjCol::dr), -1);
    EXPECT_EQ(objects->GetFloat(row, ObjCol::Vo), -1);
  }
  // Against one chosen stream the trajectory columns start again.
  const int chosen = meteorRow(ra, dec, 30, 200, vInf);
  objects->SetFloat(chosen, ObjCol::Tse, 0.3f);
  objects->SetFloat(chosen, ObjCol::lng2, 140.0f);
  objects->SetFloat(chosen, ObjCol::Voo, 50.0f);
  EXPECT_EQ(classifyStream(*objects, chosen, *streams, sky, params, nullptr, s, nullptr), 1);
  EXPECT_EQ(objects->GetFloat(chosen, ObjCol::Tse), 0);
  EXPECT_EQ(objects->GetFloat(chosen, ObjCol::lng2), -999);
  EXPECT_EQ(objects->GetFloat(chosen, ObjCol::Voo), -1);
  // Row 0 chosen: sporadic.
  EXPECT_EQ(classifyStream(*objects, chosen, *streams, sky, params, nullptr, 0, nullptr), 0);
  EXPECT_EQ(cls(chosen), "spo");
}

}  // namespace
}  // namespace kv2::test
