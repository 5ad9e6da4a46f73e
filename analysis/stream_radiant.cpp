/*
 * Tests whether a stream is active, finds its radiant at a given solar longitude, and applies
 * zenith attraction to a radiant's elevation. Every angle difference goes through wrapSigned180,
 * so windows and drift days keep their sign across longitude 0/360. streamRadiant reads the rap,
 * decp, dra, ddec and solp columns of the stream table.
 */
#include "analysis/stream_radiant.h"

#include <algorithm>
#include <cmath>

#include "analysis/sky_vector.h"
#include "astro/station_geometry.h"
#include "core/storage/cell_table.h"
#include "core/storage/table_schemas.h"

namespace kv2 {

namespace {
constexpr double kSolarDegreesPerDay = 0.9856262833675564;
}  // namespace

double wrapSigned180(double deg) {
  double a = std::fmod(deg, 360.0);
  // fmod keeps the sign of its argument. For example, 350 becomes -10 here, and -190 becomes 170
  // on the next line.
  if (a > 180.0) a -= 360.0;
  if (a <= -180.0) a += 360.0;
  return a;
}

bool streamActiveAt(double sol1, double sol2, double lambda, double windowDeg) {
  const double a = wrapSigned180(lambda - sol1), b = wrapSigned180(lambda - sol2);
  // Lambda may lie from windowDeg before sol1 to 120 degrees after it, and from 120 degrees before
  // sol2 to windowDeg after it. The 120-degree bounds stop a wrapped difference from counting a
  // far date as inside.
  return -windowDeg <= a && a <= 120.0 && -120.0 <= b && b <= windowDeg;
}

void streamRadiant(CKTABLE& streams, int s, double lambda, double* ra, double* dec) {
  const double rap = streams.GetFloat(s, StreamCol::rap),
               decp = streams.GetFloat(s, StreamCol::decp);
  const double dra = streams.GetFloat(s, StreamCol::dra),
               ddec = streams.GetFloat(s, StreamCol::ddec);
  // A stream with no drift keeps its radiant at maximum.
  if (std::fabs(dra) < 0.0001 && std::fabs(ddec) < 0.0001) {
    *ra = rap;
    *dec = decp;
    return;
  }
  const double days =
      wrapSigned180(lambda - streams.GetFloat(s, StreamCol::solp)) / kSolarDegreesPerDay;
  double bearing, step;
  bearingAndDistance(decp, dra, ddec, &bearing, &step);
  destinationPoint(rap, decp, bearing, days * step, ra, dec);
}

double zenithAttractedElevation(double evDeg, double v, double* vInf) {
  *vInf = v;
  if (v <= 0.1) return evDeg;
  *vInf = std::sqrt(v * v + 124.98);
  const double h = (90.0 - evDeg) / 2.0 * kDegToRad;
  // Clamped so asin stays defined when rounding carries the ratio past 1.
  const double s = std::clamp(std::sin(h) * v / *vInf, -1.0, 1.0);
  return evDeg + (h - std::asin(s)) * kRadToDeg;
}

}  // namespace kv2
