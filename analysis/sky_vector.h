// Unit vectors on the celestial sphere and angles between directions, degrees
// at the interface.
#pragma once

#include <cmath>

#include "astro/angles.h"

namespace kv2 {

struct Vec3 {
  double x = 0, y = 0, z = 0;
};

inline Vec3 unitVector(double raDeg, double decDeg) {
  const double a = raDeg * kDegToRad, d = decDeg * kDegToRad;
  return {std::cos(d) * std::cos(a), std::cos(d) * std::sin(a), std::sin(d)};
}

inline double dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

inline Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline double norm(const Vec3& a) { return std::sqrt(dot(a, a)); }

// Right ascension in [0, 360) and declination of a non-zero vector.
inline void toRaDec(const Vec3& v, double* raDeg, double* decDeg) {
  const double n = norm(v);
  double ra = std::atan2(v.y, v.x) * kRadToDeg;
  if (ra < 0) ra += 360.0;
  *raDeg = ra;
  *decDeg = std::asin(std::fmax(-1.0, std::fmin(1.0, v.z / n))) * kRadToDeg;
}

// Angle between two directions, degrees; accurate for small angles too.
inline double angleBetween(double ra1, double dec1, double ra2, double dec2) {
  const Vec3 a = unitVector(ra1, dec1), b = unitVector(ra2, dec2);
  return std::atan2(norm(cross(a, b)), dot(a, b)) * kRadToDeg;
}

// Brings an angle into [0, 360).
inline double wrap360(double deg) {
  double r = std::fmod(deg, 360.0);
  if (r < 0) r += 360.0;
  if (r >= 360.0) r -= 360.0;
  return r;
}

}  // namespace kv2
