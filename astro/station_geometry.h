// The Earth model and the triangle computations that turn (station,
// direction, height) into distances and ground points, and back.
//
// Angles in degrees, longitudes east-positive, azimuths from north through
// east; station heights in metres, object heights and distances in km.
#pragma once

namespace kv2 {

// Geocentric radius (km) at latitude phi:
// 6378.14 (0.9983271 + 0.0016764 cos 2 phi - 0.0000035 cos 4 phi).
double earthRadius(double latDeg);

struct RangeToHeight {
  double centralAngleDeg = 0;  // at the Earth's centre, station to the point
  double groundKm = 0;         // along the station's sphere
  double slantKm = 0;          // along the line of sight
};

// Where the line of sight at elevation e from a station at latitude phi and
// height hM (m) reaches height H (km).
RangeToHeight rangeToHeight(double latDeg, double heightM, double elevDeg, double heightKm);

// The same without the slant distance.
void groundDistanceToHeight(double latDeg, double heightM, double elevDeg, double heightKm,
                            double* centralAngleDeg, double* groundKm);

// Slant distance (km) to height H at elevation e, computed as (r0 + l) sin g /
// sin(e + 90) with the central angle g of rangeToHeight.
double slantRangeToHeight(double elevDeg, double heightKm, double latDeg, double heightM);

// Slant distance (km) by the law of sines in the triangle centre, station,
// point.
double slantRange(double latDeg, double heightM, double elevDeg, double heightKm);

// Height (km) of the point seen at elevation e from the station (a, b) above
// the ground point (c, d).
double heightAbove(double stationLngDeg, double stationLatDeg, double pointLngDeg,
                   double pointLatDeg, double elevDeg);

// The point at angular distance d (deg) along azimuth c from (lng a, lat b):
// longitude 0..360.
void destinationPoint(double lngDeg, double latDeg, double azDeg, double distDeg, double* outLng,
                      double* outLat);
// The same with the longitude in -180..180.
void destinationPointSigned(double lngDeg, double latDeg, double azDeg, double distDeg,
                            double* outLng, double* outLat);

// Azimuth (deg, signed: negative toward the west) and angular distance (deg)
// from a point at latitude lat1 to a point dlng east and dlat north of it.
void bearingAndDistance(double lat1Deg, double dlngDeg, double dlatDeg, double* azDeg,
                        double* distDeg);

// Distance (km) between two ground points along the surface / through the Earth.
double groundDistance(double lng1Deg, double lat1Deg, double lng2Deg, double lat2Deg);
double chordDistance(double lng1Deg, double lat1Deg, double lng2Deg, double lat2Deg);

// Where the great circles from station 1 along azimuth 1 and from station 2
// along azimuth 2 cross (longitude -180..180), and its ground distance from
// station 1. Stations less than 1 km apart give -1 for all three.
struct Intersection {
  double lngDeg = -1, latDeg = -1, distanceKm = -1;
};
Intersection intersectBearings(double lng1Deg, double lat1Deg, double az1Deg, double lng2Deg,
                               double lat2Deg, double az2Deg);

}  // namespace kv2
