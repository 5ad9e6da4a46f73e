/*
 * Spherical-triangle helpers on degree coordinates. The cosine rule gives a great-circle distance,
 * and vertexAngle reuses it three times to solve for an angle. nearerHorizonCrossing chooses
 * between the two hour angles a + w and a - w. Every acos argument is clamped to -1..1 first.
 */
#include "astro/spherical.h"

#include <algorithm>
#include <cmath>

#include "astro/angles.h"

namespace kv2 {

double angularDistanceRad(float lon1, float lat1, float lon2, float lat2) {
  const double c1 = (90.0 - lat1) * kDegToRad, c2 = (90.0 - lat2) * kDegToRad;
  const double v =
      std::cos(c1) * std::cos(c2) +
      std::sin(c1) * std::sin(c2) * std::cos((lon1 - static_cast<double>(lon2)) * kDegToRad);
  // Rounding can push the cosine of a zero distance just past 1.
  return std::acos(std::clamp(v, -1.0, 1.0));
}

double angularDistanceDeg(float lon1, float lat1, float lon2, float lat2) {
  return angularDistanceRad(lon1, lat1, lon2, lat2) * kRadToDeg;
}

double vertexAngle(float lon1, float lat1, float vertexLon, float vertexLat, float lon2,
                   float lat2) {
  const double d1 = angularDistanceRad(lon1, lat1, vertexLon, vertexLat);
  const double d2 = angularDistanceRad(lon2, lat2, vertexLon, vertexLat);
  const double d12 = angularDistanceRad(lon1, lat1, lon2, lat2);
  // A vertex on one of the points would make the cosine rule below divide by zero, so the straight
  // angle is returned instead.
  if (d1 < 0.00001 || d2 < 0.00001) return 180.0;
  if (d12 < 0.00001) return 0.0;
  const double c = (std::cos(d12) - std::cos(d1) * std::cos(d2)) / (std::sin(d1) * std::sin(d2));
  return std::acos(std::clamp(c, -1.0, 1.0)) * kRadToDeg;
}

namespace {
double into360(double v) {
  v = std::fmod(v, 360.0);
  return v < 0 ? v + 360.0 : v;
}
double into180(double v) {
  v = into360(v);
  return v > 180.0 ? v - 360.0 : v;
}
}  // namespace

double nearerHorizonCrossing(double a, double b, double c, double d) {
  // When |tan b tan c| exceeds 1 the clamp gives w = 0 or 180 instead of NaN.
  const double w =
      std::acos(std::clamp(-std::tan(b * kDegToRad) * std::tan(c * kDegToRad), -1.0, 1.0)) *
      kRadToDeg;
  const double p = into360(a + w);
  const double m = into360(a - w);
  // into180 measures each candidate's gap to d the short way round. Example: a = 10, w = 20, d =
  // 350 gives p = 30 and m = 350; m is 0 from d and p is 40 from d, so m is returned.
  return std::fabs(into180(m - d)) > std::fabs(into180(p - d)) ? p : m;
}

}  // namespace kv2
