// The entry velocity of a meteor from the change of its angular velocity
// along the trail ("Vo matching"): of the beginning heights the velocity
// model allows, the one whose velocity explains both the early and the late
// angular velocity and the time between them; and the geocentric radiant of
// the apparent radiant and velocity found.
#pragma once

#include <cstdio>

#include "analysis/clip_sky.h"

namespace kv2 {

class CKTABLE;

// The beginning heights (km) searched: those the linear model (h0 at 0 km/s,
// h100 at 100 km/s) gives for 12 and 73 km/s.
struct VoSearchRange {
  double lo = 0, hi = 0;
};
VoSearchRange voSearchRange(double h0, double h100);

// The Vo matching estimation of object row `row` from its avs, ave, ras,
// dcs, rae, dce and Tse. When a height explains the profile within 1 km/s it
// writes rao, dco (the apparent radiant, on the trail's great circle), Voo
// and rat, dct, and returns 1; otherwise the row is left as it was and 0 is
// returned. The log, when not null, gets the estimation lines.
int estimateEntryVelocity(CKTABLE& objects, int row, const ClipSky& sky, double h0, double h100,
                          FILE* log);

// The geocentric radiant (*rat, *dct, degrees) of an apparent radiant (ra,
// dec) of entry velocity V (km/s) seen at local sidereal time lst from
// latitude lat: the Earth's rotation removed, then the radiant moved away
// from the zenith by the bending of the path by gravity.
void geocentricRadiant(double lst, double lat, double ra, double dec, double V, double* rat,
                       double* dct);

}  // namespace kv2
