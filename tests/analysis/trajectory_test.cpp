// Ground points, the end point on the radiant, the entry-velocity estimate
// and the geocentric radiant.
#include "analysis/trajectory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "analysis/entry_velocity.h"
#include "tests/analysis/classification_fixture.h"

namespace kv2::test {
namespace {

// Horizontal unit vector (north, east, up) and back.
Vec3 horizontal(double az, double ev) {
  const double a = az * kDegToRad, e = ev * kDegToRad;
  return {std::cos(e) * std::cos(a), std::cos(e) * std::sin(a), std::sin(e)};
}

// Where the line of sight (az, ev) from the station reaches height H above a
// sphere of the station's radius, by plain vector geometry: the ground point
// under it (longitude, latitude).
void groundPointAt(const ClipSky& sky, double az, double ev, double H, double* lng, double* lat) {
  const double R = earthRadius(sky.lat);
  const double lam = sky.lng * kDegToRad, phi = sky.lat * kDegToRad;
  const Vec3 up{std::cos(phi) * std::cos(lam), std::cos(phi) * std::sin(lam), std::sin(phi)};
  const Vec3 east{-std::sin(lam), std::cos(lam), 0};
  const Vec3 north = cross(up, east);
  const Vec3 h = horizontal(az, ev);
  const Vec3 d{h.x * north.x + h.y * east.x + h.z * up.x, h.x * north.y + h.y * east.y + h.z * up.y,
               h.x * north.z + h.y * east.z + h.z * up.z};
  const double r0 = R + sky.alt / 1000, r1 = R + H;
  const double t =
      -r0 * dot(up, d) + std::sqrt(r0 * r0 * dot(up, d) * dot(up, d) - r0 * r0 + r1 * r1);
  const Vec3 p{r0 * up.x + t * d.x, r0 * up.y + t * d.y, r0 * up.z + t * d.z};
  toRaDec(p, lng, lat);
  if (*lng > 180) *lng -= 360;
}

double kmBetween(double lng1, double lat1, double lng2, double lat2) {
  return angleBetween(lng1, lat1, lng2, lat2) * kDegToRad * 6371.0;
}

TEST_F(ClassificationTest, PlacePointAtTheAssumedHeights) {
  const int row = objects->AppendLine();
  struct Case {
    double az, ev;
  } cases[] = {{10, 60}, {200, 25}, {290, 8}};
  for (const Case& c : cases) {
    objects->SetFloat(row, ObjCol::az1, c.az);
    objects->SetFloat(row, ObjCol::ev1, c.ev);
    objects->SetFloat(row, ObjCol::az2, c.az);
    objects->SetFloat(row, ObjCol::ev2, c.ev);
    objects->SetFloat(row, ObjCol::h1, -1);
    objects->SetFloat(row, ObjCol::h2, -1);
    placePoint(*objects, row, 1, sky, PointHeights{});
    placePoint(*objects, row, 2, sky, PointHeights{});
    EXPECT_EQ(objects->GetFloat(row, ObjCol::h1), 100);
    EXPECT_EQ(objects->GetFloat(row, ObjCol::h2), 70);
    double lng, lat;
    groundPointAt(sky, c.az, c.ev, 100, &lng, &lat);
    EXPECT_LT(kmBetween(objects->GetFloat(row, ObjCol::lng1), objects->GetFloat(row, ObjCol::lat1),
                        lng, lat),
              1.0)
        << c.az << " " << c.ev;
    groundPointAt(sky, c.az, c.ev, 70, &lng, &lat);
    EXPECT_LT(kmBetween(objects->GetFloat(row, ObjCol::lng2), objects->GetFloat(row, ObjCol::lat2),
                        lng, lat),
              1.0);
    EXPECT_NEAR(objects->GetFloat(row, ObjCol::gd1),
                kmBetween(sky.lng, sky.lat, objects->GetFloat(row, ObjCol::lng1),
                          objects->GetFloat(row, ObjCol::lat1)),
                1.0);
    EXPECT_GT(objects->GetFloat(row, ObjCol::dist1), objects->GetFloat(row, ObjCol::gd1));
  }
  // A known height is kept.
  objects->SetFloat(row, ObjCol::h1, 112.5f);
  placePoint(*objects, row, 1, sky, PointHeights{});
  EXPECT_EQ(objects->GetFloat(row, ObjCol::h1), 112.5f);
}

// A straight path in space seen from the station: the end point found on the
// radiant line lies where the path crosses the end point's line of sight.
TEST_F(ClassificationTest, EndPointOnTheRadiantLine) {
  const int s = addStream({"LOW", 140, 123, 147, 330, 10, 40});
  double ra, dec, vInf;
  apparentRadiant(s, &ra, &dec, &vInf);
  double raAz, raEv;
  sky.toHorizontal(ra, dec, &raAz, &raEv);
  const int row = meteorRow(ra, dec, 30, 80, vInf);
  ASSERT_LT(objects->GetFloat(row, ObjCol::ev1), 70);
  placePoint(*objects, row, 1, sky, PointHeights{});
  ASSERT_EQ(placeEndOnRadiant(*objects, row, sky, ra, dec), 1);
  const double h1 = objects->GetFloat(row, ObjCol::h1), h2 = objects->GetFloat(row, ObjCol::h2);
  EXPECT_LT(h2, h1);
  EXPECT_GT(h2, 0);
  // The end point seen from the station lies in the direction az2/ev2.
  double lng, lat;
  groundPointAt(sky, objects->GetFloat(row, ObjCol::az2), objects->GetFloat(row, ObjCol::ev2), h2,
                &lng, &lat);
  EXPECT_LT(kmBetween(objects->GetFloat(row, ObjCol::lng2), objects->GetFloat(row, ObjCol::lat2),
                      lng, lat),
            1.0);
  // The motion points away from the radiant, seen nearly as from the station.
  EXPECT_NEAR(std::remainder(objects->GetFloat(row, ObjCol::azL1) - raAz - 180, 360), 0, 3);
  EXPECT_NEAR(objects->GetFloat(row, ObjCol::evL1), raEv, 3);
  const double len = objects->GetFloat(row, ObjCol::len);
  EXPECT_GT(len, h1 - h2);
  EXPECT_NEAR(objects->GetFloat(row, ObjCol::GV), len / 0.5, 1e-3);

  // A line of sight along the ground track (178 degrees off) gives no end point.
  const int along = objects->AppendLine();
  objects->SetFloat(along, ObjCol::az1, 0);
  objects->SetFloat(along, ObjCol::ev1, 45);
  objects->SetFloat(along, ObjCol::h1, -1);
  objects->SetFloat(along, ObjCol::h2, -1);
  objects->SetFloat(along, ObjCol::lng2, -999);
  placePoint(*objects, along, 1, sky, PointHeights{});
  double rAz, rEv;
  sky.toHorizontal(ra, dec, &rAz, &rEv);
  objects->SetFloat(along, ObjCol::az2, std::fmod(rAz + 180 + 178, 360));
  EXPECT_EQ(placeEndOnRadiant(*objects, along, sky, ra, dec), 0);
  EXPECT_EQ(objects->GetFloat(along, ObjCol::lng2), -999);
  EXPECT_EQ(objects->GetFloat(along, ObjCol::h2), -1);
}

TEST(EntryVelocity, SearchRangeFromTheVelocityModel) {
  const VoSearchRange r = voSearchRange(80, 130);
  EXPECT_DOUBLE_EQ(r.lo, 86.0);
  EXPECT_DOUBLE_EQ(r.hi, 116.5);
  const VoSearchRange steep = voSearchRange(70, 170);
  EXPECT_DOUBLE_EQ(steep.lo, 82.0);
  EXPECT_DOUBLE_EQ(steep.hi, 143.0);
}

// A meteor flying a straight line at constant speed from (start height,
// radiant): its angular velocities at two instants as the station sees them.
struct PhysicalMeteor {
  double avs, ave, ras, dcs, rae, dce, Tse, raP, dcP;
};

PhysicalMeteor physicalMeteor(const ClipSky& sky, double raR, double decR, double azStart,
                              double evStart, double Hstart, double V, double Tse) {
  const double R = earthRadius(sky.lat);
  const double lam = sky.lstDeg * kDegToRad, phi = sky.lat * kDegToRad;
  // Equatorial frame of date = J2000 here (the sky's precession is ignored at this scale).
  const Vec3 up{std::cos(phi) * std::cos(lam), std::cos(phi) * std::sin(lam), std::sin(phi)};
  double raS, decS;
  sky.toEquatorial(azStart, evStart, &raS, &decS);
  const Vec3 d = unitVector(raS, decS);
  const double r0 = R + sky.alt / 1000, r1 = R + Hstart;
  const double t =
      -r0 * dot(up, d) + std::sqrt(r0 * r0 * dot(up, d) * dot(up, d) - r0 * r0 + r1 * r1);
  const Vec3 start{t * d.x, t * d.y, t * d.z};  // from the station
  const Vec3 rad = unitVector(raR, decR);
  auto at = [&](double time) {
    return Vec3{start.x - rad.x * V * time, start.y - rad.y * V * time, start.z - rad.z * V * time};
  };
  auto rate = [&](double time, double* ra, double* dec) {
    const double dt = 1e-4;
    const Vec3 a = at(time - dt), b = at(time + dt), m = at(time);
    toRaDec(m, ra, dec);
    double ra1, dec1, ra2, dec2;
    toRaDec(a, &ra1, &dec1);
    toRaDec(b, &ra2, &dec2);
    return angleBetween(ra1, dec1, ra2, dec2) / (2 * dt);
  };
  PhysicalMeteor m;
  m.avs = rate(0.05, &m.ras, &m.dcs);
  m.ave = rate(0.05 + Tse, &m.rae, &m.dce);
  m.Tse = Tse;
  Vec3 pole = cross(at(0), at(1));
  toRaDec(pole, &m.raP, &m.dcP);
  return m;
}

// The estimate on meteors whose angular velocity changes as a real one's
// does; the numbers are reported as they come out.
TEST_F(ClassificationTest, EntryVelocityEstimateOnStraightPaths) {
  sky.mjdTt = 51544.5;  // J2000: the frame of date is the catalogue's
  struct Case {
    double V, H, azStart, evStart, Tse;
  } cases[] = {{59, 109.5, 200, 40, 0.4}, {35, 97.5, 120, 30, 0.6}, {25, 92.5, 300, 55, 0.8}};
  for (const Case& c : cases) {
    // Radiant 50 degrees behind the start, high in the sky.
    double raR, decR;
    sky.toEquatorial(c.azStart + 180, 50, &raR, &decR);
    const PhysicalMeteor m = physicalMeteor(sky, raR, decR, c.azStart, c.evStart, c.H, c.V, c.Tse);
    const int row = objects->AppendLine();
    const std::pair<int, double> values[] = {
        {ObjCol::avs, m.avs}, {ObjCol::ave, m.ave}, {ObjCol::ras, m.ras}, {ObjCol::dcs, m.dcs},
        {ObjCol::rae, m.rae}, {ObjCol::dce, m.dce}, {ObjCol::Tse, m.Tse}, {ObjCol::raP, m.raP},
        {ObjCol::dcP, m.dcP}, {ObjCol::rao, -1},    {ObjCol::Voo, -1}};
    for (const auto& [col, v] : values) objects->SetFloat(row, col, static_cast<float>(v));
    TempDir dir;
    FILE* log = std::fopen(dir.file("log.txt").c_str(), "w");
    const int estimated = estimateEntryVelocity(*objects, row, sky, 80, 130, log);
    std::fclose(log);
    const std::string text = readFile(dir.file("log.txt"));
    std::printf(
        "V=%.0f km/s from %.1f km: avs %.2f ave %.2f deg/s -> %s Voo %.1f rao %.1f dco %.1f "
        "(radiant %.1f %.1f)\n",
        c.V, c.H, m.avs, m.ave, estimated ? "estimated" : "no estimate",
        objects->GetFloat(row, ObjCol::Voo), objects->GetFloat(row, ObjCol::rao),
        objects->GetFloat(row, ObjCol::dco), raR, decR);
    EXPECT_NE(text.find("[ Vo matching estimation ]  T="), std::string::npos);
    EXPECT_NE(text.find("search Hs in(86.0..116.5km)\n"), std::string::npos) << text;
    if (estimated) {
      EXPECT_NE(text.find("******* rat="), std::string::npos);
      EXPECT_GE(objects->GetFloat(row, ObjCol::Voo), 12);
      EXPECT_LE(objects->GetFloat(row, ObjCol::Voo), 73);
      // The apparent radiant lies on the trail's great circle.
      const Vec3 pole = unitVector(m.raP, m.dcP);
      EXPECT_NEAR(dot(pole, unitVector(objects->GetFloat(row, ObjCol::rao),
                                       objects->GetFloat(row, ObjCol::dco))),
                  0, 1e-4);
    } else {
      EXPECT_EQ(objects->GetFloat(row, ObjCol::Voo), -1);
    }
  }
}

TEST_F(ClassificationTest, NoEstimateWithoutATimeBaseOrProfile) {
  const int row = objects->AppendLine();
  const std::pair<int, double> values[] = {{ObjCol::avs, 10}, {ObjCol::ave, 12}, {ObjCol::ras, 30},
                                           {ObjCol::dcs, 40}, {ObjCol::rae, 33}, {ObjCol::dce, 41},
                                           {ObjCol::Voo, -1}};
  for (const auto& [col, v] : values) objects->SetFloat(row, col, static_cast<float>(v));
  objects->SetFloat(row, ObjCol::Tse, 0.01f);
  EXPECT_EQ(estimateEntryVelocity(*objects, row, sky, 80, 130, nullptr), 0);
  objects->SetFloat(row, ObjCol::Tse, 0.3f);
  objects->SetFloat(row, ObjCol::ave, -1);
  EXPECT_EQ(estimateEntryVelocity(*objects, row, sky, 80, 130, nullptr), 0);
  EXPECT_EQ(objects->GetFloat(row, ObjCol::Voo), -1);
}

// With no rotation to remove (a station at the pole), the geocentric radiant
// undoes the zenith attraction the matching applies to catalogue radiants.
TEST(GeocentricRadiant, UndoesZenithAttraction) {
  PrecessionMatrix cache;
  ClipSky pole;
  pole.cache = &cache;
  pole.lat = 90;
  pole.lstDeg = 0;
  for (double ev : {10.0, 40.0, 75.0}) {
    for (double vg : {15.0, 40.0, 68.0}) {
      double vInf;
      const double apparent = zenithAttractedElevation(ev, vg, &vInf);
      // At the pole, elevation is declination.
      double rat, dct;
      geocentricRadiant(0, 90, 123, apparent, vInf, &rat, &dct);
      EXPECT_NEAR(dct, ev, 1e-6) << ev << " " << vg;
      EXPECT_NEAR(rat, 123, 1e-6);
    }
  }
  // At the zenith nothing moves; the rotation shifts the radiant towards the east point's opposite.
  double rat, dct;
  geocentricRadiant(0, 90, 10, 90, 30, &rat, &dct);
  EXPECT_NEAR(dct, 90, 1e-6);
  geocentricRadiant(0, 0, 0, 0, 30, &rat, &dct);  // radiant on the meridian at the equator
  const double lean = std::atan2(0.465, 30) * kRadToDeg;
  EXPECT_NEAR(dct, 0, 1e-9);
  EXPECT_GT(rat, lean - 0.01);
}

}  // namespace
}  // namespace kv2::test
