// Small spherical-triangle helpers on (longitude, latitude) pairs in degrees.
#pragma once

namespace kv2 {

// Great-circle distance between (lon1, lat1) and (lon2, lat2), degrees in,
// radians out: acos(cos c1 cos c2 + sin c1 sin c2 cos(dlon)), c the colatitudes.
double angularDistanceRad(float lon1, float lat1, float lon2, float lat2);
// The same in degrees.
double angularDistanceDeg(float lon1, float lat1, float lon2, float lat2);

// Angle at the vertex between the arcs to point 1 and point 2, degrees.
// 180 when the vertex sits on one of the points (closer than 1e-5 rad), 0 when
// the two points coincide.
double vertexAngle(float lon1, float lat1, float vertexLon, float vertexLat, float lon2,
                   float lat2);

// Of a +- w, w = acos(-tan b tan c) the semi-diurnal arc (deg) for latitude b
// and declination c, each reduced into 0..360, the one nearer to d (a tie
// gives a - w).
double nearerHorizonCrossing(double a, double b, double c, double d);

}  // namespace kv2
