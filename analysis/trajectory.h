// Where a meteor was over the ground, from one camera and assumed heights:
// the start and end points placed at their heights along their lines of
// sight, and for a stream meteor the end point found on the line through the
// start point along the stream's radiant direction.
#pragma once

#include "analysis/clip_sky.h"

namespace kv2 {

class CKTABLE;
class SkyMapping;

// Heights (km) assumed for the start and end points when none is known.
struct PointHeights {
  double km1 = 100;
  double km2 = 70;
};

// Places the start (which = 1: lng1, lat1, h1, dist1, gd1 from az1, ev1) or
// end point (which = 2: the columns ending in 2) of object row `row` at its
// height, or at the assumed height when the row's height is negative.
void placePoint(CKTABLE& objects, int row, int which, const ClipSky& sky,
                const PointHeights& heights);

// The end point of a stream meteor whose start point is placed, from the
// stream's radiant (ra, dec, after zenith attraction): the direction of
// motion azL1, evL1 seen from under the start point, then the crossing of
// that ground track with the station's line of sight to the end point gives
// lng2, lat2, h2, dist2, gd2, len and GV. Returns 0 with the end point left
// as it was when the track runs within 5 degrees of the line of sight (or
// the crossing is undefined), else 1.
int placeEndOnRadiant(CKTABLE& objects, int row, const ClipSky& sky, double ra, double dec);

// Sets the start (1) or end (2) point of object row `row` to pixel (x, y):
// its x, y, az, ev, ra, dc columns, its height reset to the assumed one, and
// the point placed.
void setPointFromPixel(CKTABLE& objects, int row, int which, double x, double y,
                       const SkyMapping& mapping, const ClipSky& sky, const PointHeights& heights);

}  // namespace kv2
