/*
 * Turns a station's position, a sight direction and a height into distances and ground points, and
 * back. The Earth's radius depends on latitude. rangeToHeight solves the triangle formed by the
 * Earth's centre, the station and the sighted point, and three other functions reuse it. The
 * destination and bearing functions work on the unit sphere in degrees. intersectBearings feeds
 * destinationPoint results into 3-D unit vectors to cross two sight lines. The acos and asin
 * arguments go through clamps so that rounding cannot give NaN.
 */
#include "astro/station_geometry.h"

#include <algorithm>
#include <cmath>

#include "astro/angles.h"
#include "astro/spherical.h"

namespace kv2 {

namespace {
double sind(double d) { return std::sin(d * kDegToRad); }
double cosd(double d) { return std::cos(d * kDegToRad); }
double clampedAcos(double v) { return std::acos(std::clamp(v, -1.0, 1.0)); }
double clampedAsin(double v) { return std::asin(std::clamp(v, -1.0, 1.0)); }
}  // namespace

double earthRadius(double latDeg) {
  // Example: at latitude 0 the bracket is 0.9983271 + 0.0016764 - 0.0000035 = 1, giving 6378.14
  // km. At latitude 90 it is 0.9966472, giving about 6356.76 km.
  return 6378.14 * (0.9983271 + 0.0016764 * cosd(2 * latDeg) - 0.0000035 * cosd(4 * latDeg));
}

RangeToHeight rangeToHeight(double latDeg, double heightM, double elevDeg, double heightKm) {
  // r0 is the station's distance from the Earth's centre, and l is the climb from the station's
  // height to the target height, both in km.
  const double r0 = earthRadius(latDeg) + heightM / 1000.0;
  const double l = heightKm - heightM / 1000.0;
  const double se = sind(elevDeg);
  // The cosine rule at the station, (r0 + l)^2 = r0^2 + s^2 + 2 r0 s sin e, is a quadratic in s;
  // this is its positive root. Example: e = 90 gives s = l.
  const double s = std::sqrt(std::max(0.0, l * l + 2 * r0 * l + r0 * r0 * se * se)) - r0 * se;
  // Central angle g by the cosine rule at the Earth's centre, applied to the sides r0, r0 + l and
  // s.
  const double g = clampedAcos((2 * r0 * (r0 + l) + l * l - s * s) / (2 * r0 * (r0 + l)));
  RangeToHeight out;
  out.centralAngleDeg = g * kRadToDeg;
  // The arc is taken at the station's radius r0, not at sea level.
  out.groundKm = r0 * g;
  out.slantKm = s;
  return out;
}

void groundDistanceToHeight(double latDeg, double heightM, double elevDeg, double heightKm,
                            double* centralAngleDeg, double* groundKm) {
  const RangeToHeight r = rangeToHeight(latDeg, heightM, elevDeg, heightKm);
  *centralAngleDeg = r.centralAngleDeg;
  *groundKm = r.groundKm;
}

double slantRangeToHeight(double elevDeg, double heightKm, double latDeg, double heightM) {
  const double r0 = earthRadius(latDeg) + heightM / 1000.0;
  const double l = heightKm - heightM / 1000.0;
  const double g = rangeToHeight(latDeg, heightM, elevDeg, heightKm).centralAngleDeg;
  return (r0 + l) * sind(g) / sind(elevDeg + 90.0);
}

double slantRange(double latDeg, double heightM, double elevDeg, double heightKm) {
  const double r = earthRadius(latDeg);
  const double l0 = r + heightM / 1000.0;
  // q is the sine of the angle at the target, by the law of sines. The target's radius is the
  // station latitude's sea-level radius plus the height.
  const double q = sind(elevDeg + 90.0) * l0 / (r + heightKm);
  const double qAngle = clampedAsin(q) * kRadToDeg;
  // Since the central angle is 180 - (e + 90) - qAngle, the argument here is 180 plus that angle,
  // whose sine is negated. fabs restores the sign, and the law of sines then gives the slant side
  // as sin(central) * l0 / q.
  return std::fabs(sind(360.0 - (elevDeg + 90.0) - qAngle) * l0 / q);
}

double heightAbove(double a, double b, double c, double d, double e) {
  const double m = angularDistanceRad(static_cast<float>(a), static_cast<float>(b),
                                      static_cast<float>(c), static_cast<float>(d)) *
                   kRadToDeg;
  const double l = e + 90.0;
  const double r = earthRadius(b);
  // In the triangle formed by the centre, the station and the point, the angle at the station is e
  // + 90 and at the centre m. By the law of sines the centre-to-point side is r sin(e + 90) /
  // sin(180 - m - (e + 90)). Subtracting r leaves the height.
  return sind(l) * r / sind(180.0 - m - l) - r;
}

namespace {
// o is the cosine of the new colatitude, by the cosine rule on the colatitude cb, the distance d
// and the azimuth c. The result is the longitude change, signed east-positive.
double destinationLongitudeChange(double b, double c, double d, double* outLat) {
  const double cb = 90.0 - b;  // colatitude
  const double o = cosd(c) * sind(cb) * sind(d) + cosd(d) * cosd(cb);
  const double newColat = clampedAcos(o);
  *outLat = 90.0 - newColat * kRadToDeg;
  const double sinNew = std::sin(newColat);
  // From a pole, or onto one, every longitude is the same point.
  if (sinNew < 1e-15 || std::fabs(sind(cb)) < 1e-15) return 0.0;
  // atan2 of the change's sine and cosine keeps the quadrant, so changes beyond 90 degrees come
  // out right.
  return std::atan2(sind(d) * sind(c) / sinNew, (cosd(d) - cosd(cb) * o) / sind(cb) / sinNew) *
         kRadToDeg;
}
}  // namespace

void destinationPoint(double a, double b, double c, double d, double* outLng, double* outLat) {
  double lng = a + destinationLongitudeChange(b, c, d, outLat);
  // Only one 360 wrap is applied. Example: a = 350 with a change of 20 gives 370, which becomes
  // 10.
  if (lng > 360.0)
    lng -= 360.0;
  else if (lng < 0.0)
    lng += 360.0;
  *outLng = lng;
}

void destinationPointSigned(double a, double b, double c, double d, double* outLng,
                            double* outLat) {
  double lng = a + destinationLongitudeChange(b, c, d, outLat);
  if (lng > 180.0)
    lng -= 360.0;
  else if (lng < -180.0)
    lng += 360.0;
  *outLng = lng;
}

void bearingAndDistance(double lat1, double dlng, double dlat, double* azDeg, double* distDeg) {
  const double c1 = 90.0 - lat1;
  const double c2 = 90.0 - (lat1 + dlat);
  // r is the angular distance, by the cosine rule on the two colatitudes.
  const double r = clampedAcos(sind(c2) * sind(c1) * cosd(dlng) + cosd(c2) * cosd(c1));
  double cosAz = (cosd(c2) - cosd(c1) * std::cos(r)) / (sind(c1) * std::sin(r));
  double az = clampedAcos(std::min(cosAz, 1.0)) * kRadToDeg;
  if (!std::isfinite(az)) az = 0.0;  // coincident points or a pole: no direction
  // dlng counts as west in -180..0 and from 180 up, where the short way round is westward.
  // Example: dlng = 190 gives a negative azimuth, while dlng = -200 gives a positive one.
  const bool west = (dlng < 0.0 && dlng > -180.0) || dlng >= 180.0;
  *azDeg = west ? -az : az;
  *distDeg = r * kRadToDeg;
}

double groundDistance(double a, double b, double c, double d) {
  // The latitude form of the cosine rule, scaled by the radius at the first point's latitude b.
  // Example: (0, 0) to (1, 0) gives about 111.3 km.
  return earthRadius(b) * clampedAcos(sind(b) * sind(d) + cosd(b) * cosd(d) * cosd(c - a));
}

double chordDistance(double a, double b, double c, double d) {
  const double angle = clampedAcos(sind(b) * sind(d) + cosd(b) * cosd(d) * cosd(c - a));
  // Straight-line length 2 R sin(angle / 2) through the Earth, again at the first point's radius.
  return 2.0 * earthRadius(b) * std::sin(angle / 2.0);
}

namespace {
void unitVector(double lng, double lat, double v[3]) {
  v[0] = cosd(lat) * cosd(lng);
  v[1] = cosd(lat) * sind(lng);
  v[2] = sind(lat);
}
void cross(const double a[3], const double b[3], double out[3]) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}
}  // namespace

Intersection intersectBearings(double lng1, double lat1, double az1, double lng2, double lat2,
                               double az2) {
  Intersection out;
  // Stations under 1 km apart return the default fields, all -1.
  if (groundDistance(lng1, lat1, lng2, lat2) < 1.0) return out;
  double aux1Lng, aux1Lat, aux2Lng, aux2Lat;
  // A point 5 degrees along each azimuth fixes that sight's great circle. The circle's pole is the
  // cross product of the station vector and that point's vector.
  destinationPoint(lng1, lat1, az1, 5.0, &aux1Lng, &aux1Lat);
  destinationPoint(lng2, lat2, az2, 5.0, &aux2Lng, &aux2Lat);
  double s1[3], a1[3], s2[3], a2[3], n1[3], n2[3], p[3];
  unitVector(lng1, lat1, s1);
  unitVector(aux1Lng, aux1Lat, a1);
  unitVector(lng2, lat2, s2);
  unitVector(aux2Lng, aux2Lat, a2);
  cross(s1, a1, n1);
  cross(s2, a2, n2);
  // The two circles meet at p and at -p, both perpendicular to both poles.
  cross(n1, n2, p);
  const double norm = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
  if (!(norm > 1e-12)) return out;  // the same great circle: no single crossing
  for (double& v : p) v /= norm;
  // Of the two antipodal crossings, the one within 90 degrees of station 1's auxiliary point is
  // kept.
  if (p[0] * a1[0] + p[1] * a1[1] + p[2] * a1[2] < 0.0)
    for (double& v : p) v = -v;
  out.latDeg = clampedAsin(p[2]) * kRadToDeg;
  double lng = std::atan2(p[1], p[0]) * kRadToDeg;
  // These two steps turn atan2's -180..180 into -180..180 again, except that -180 comes out as
  // 180.
  if (lng < 0.0) lng += 360.0;
  if (lng > 180.0) lng -= 360.0;
  out.lngDeg = lng;
  out.distanceKm = groundDistance(lng1, lat1, out.lngDeg, out.latDeg);
  return out;
}

}  // namespace kv2
