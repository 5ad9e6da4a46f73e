/*
 * Places a meteor's start and end points over the ground from one station. A height turns each
 * point's elevation into a range and central angle, and its azimuth carries the station's position
 * that far. Two column sets let one routine serve either end. setPointFromPixel refreshes a
 * point's sky columns from a pixel and then places it. placeEndOnRadiant needs lng1, lat1 and h1
 * already placed, and reads sec for GV.
 */
#include "analysis/trajectory.h"

#include <cmath>

#include "analysis/sky_mapping.h"
#include "analysis/sky_vector.h"
#include "astro/station_geometry.h"
#include "core/storage/cell_table.h"
#include "core/storage/table_schemas.h"

namespace kv2 {

namespace {

// Column indexes of one end point of an object row; which = 1 picks kStart, anything else kEnd.
struct PointColumns {
  int x, y, az, ev, ra, dc, lng, lat, h, dist, gd;
};
constexpr PointColumns kStart{ObjCol::x1,  ObjCol::y1,    ObjCol::az1,  ObjCol::ev1,
                              ObjCol::ra1, ObjCol::dc1,   ObjCol::lng1, ObjCol::lat1,
                              ObjCol::h1,  ObjCol::dist1, ObjCol::gd1};
constexpr PointColumns kEnd{ObjCol::x2,  ObjCol::y2,    ObjCol::az2,  ObjCol::ev2,
                            ObjCol::ra2, ObjCol::dc2,   ObjCol::lng2, ObjCol::lat2,
                            ObjCol::h2,  ObjCol::dist2, ObjCol::gd2};

}  // namespace

void placePoint(CKTABLE& o, int row, int which, const ClipSky& sky, const PointHeights& heights) {
  const PointColumns& c = which == 1 ? kStart : kEnd;
  double H = o.GetFloat(row, c.h);
  // A negative stored height means none is known. The defaults are 100 km for the start and 70 km
  // for the end.
  if (H < 0) H = which == 1 ? heights.km1 : heights.km2;
  const RangeToHeight r = rangeToHeight(sky.lat, sky.alt, o.GetFloat(row, c.ev), H);
  double lng, lat;
  destinationPointSigned(sky.lng, sky.lat, o.GetFloat(row, c.az), r.centralAngleDeg, &lng, &lat);
  o.SetFloat(row, c.lng, static_cast<float>(lng));
  o.SetFloat(row, c.lat, static_cast<float>(lat));
  o.SetFloat(row, c.h, static_cast<float>(H));
  o.SetFloat(row, c.dist, static_cast<float>(r.slantKm));
  o.SetFloat(row, c.gd, static_cast<float>(r.groundKm));
}

int placeEndOnRadiant(CKTABLE& o, int row, const ClipSky& sky, double ra, double dec) {
  const double lng1 = o.GetFloat(row, ObjCol::lng1), lat1 = o.GetFloat(row, ObjCol::lat1);
  // Sidereal time under the start point: the station's, moved by the longitude difference.
  const double lst1 = wrap360(sky.lstDeg + (lng1 - sky.lng));
  double az, ev;
  equatorialToHorizontal(sky.cache, sky.mjdTt, lst1, lat1, ra, dec, &az, &ev);
  // The meteor travels away from its radiant, so its direction of motion is the radiant's azimuth
  // turned by 180.
  const double azL1 = wrap360(az + 180.0);
  o.SetFloat(row, ObjCol::evL1, static_cast<float>(ev));
  o.SetFloat(row, ObjCol::azL1, static_cast<float>(azL1));

  const double az2 = o.GetFloat(row, ObjCol::az2);
  // The angle between the ground track and the line of sight, folded into 0..180. Example: azL1 10
  // and az2 190 give 180, so they are rejected as parallel.
  const double E = std::fabs(std::remainder(azL1 - az2, 360.0));
  if (E < 5.0 || E > 175.0) return 0;
  const Intersection x = intersectBearings(lng1, lat1, azL1, sky.lng, sky.lat, az2);
  if (x.distanceKm < 0) return 0;  // the start point lies at the station
  // sky.alt is divided by 1000 so that it adds in the same km units as h2.
  const double h2 =
      heightAbove(sky.lng, sky.lat, x.lngDeg, x.latDeg, o.GetFloat(row, ObjCol::ev2)) +
      sky.alt / 1000.0;
  const double chord2 = chordDistance(sky.lng, sky.lat, x.lngDeg, x.latDeg);
  const double chord12 = chordDistance(lng1, lat1, x.lngDeg, x.latDeg);
  const double h1 = o.GetFloat(row, ObjCol::h1);
  // The path length comes from the ground chord between the start point and the crossing, together
  // with the height drop.
  const double len = std::sqrt(chord12 * chord12 + (h1 - h2) * (h1 - h2));
  o.SetFloat(row, ObjCol::lng2, static_cast<float>(x.lngDeg));
  o.SetFloat(row, ObjCol::lat2, static_cast<float>(x.latDeg));
  o.SetFloat(row, ObjCol::h2, static_cast<float>(h2));
  o.SetFloat(row, ObjCol::gd2,
             static_cast<float>(groundDistance(sky.lng, sky.lat, x.lngDeg, x.latDeg)));
  o.SetFloat(row, ObjCol::dist2, static_cast<float>(std::sqrt(chord2 * chord2 + h2 * h2)));
  o.SetFloat(row, ObjCol::len, static_cast<float>(len));
  const double sec = o.GetFloat(row, ObjCol::sec);
  // GV is left at 0 when the trail has no duration, avoiding a division by zero.
  o.SetFloat(row, ObjCol::GV, static_cast<float>(sec > 0 ? len / sec : 0.0));
  return 1;
}

void setPointFromPixel(CKTABLE& o, int row, int which, double x, double y,
                       const SkyMapping& mapping, const ClipSky& sky, const PointHeights& heights) {
  const PointColumns& c = which == 1 ? kStart : kEnd;
  double az, ev, ra, dec;
  mapping.pixelToHorizontal(x, y, &az, &ev);
  mapping.horizontalToEquatorial(az, ev, &ra, &dec);
  o.SetFloat(row, c.x, static_cast<float>(x));
  o.SetFloat(row, c.y, static_cast<float>(y));
  o.SetFloat(row, c.az, static_cast<float>(az));
  o.SetFloat(row, c.ev, static_cast<float>(ev));
  o.SetFloat(row, c.ra, static_cast<float>(ra));
  o.SetFloat(row, c.dc, static_cast<float>(dec));
  // Overwriting the height with the assumed one makes placePoint use it, rather than a height left
  // from earlier.
  o.SetFloat(row, c.h, static_cast<float>(which == 1 ? heights.km1 : heights.km2));
  placePoint(o, row, which, sky, heights);
}

}  // namespace kv2
