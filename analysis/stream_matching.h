// Stream matching of a meteor: the streams of the catalogue active on the
// clip's day whose radiant lies behind the trail, near its great circle, and
// whose velocity agrees with the entry velocity implied by the trail's angular
// velocity and a velocity-dependent beginning height. The nearest passing
// radiant wins; a meteor no stream claims is sporadic.
#pragma once

#include <cstdio>

#include "analysis/clip_sky.h"

namespace kv2 {

class CKTABLE;
struct Settings;

struct StreamParams {
  int ddays = 10;     // days the activity window is widened by at both ends
  double Nr = 3;      // radiant distance allowed, in units of the stream's sdr
  double Nv = 20;     // velocity disagreement allowed, in units of its sdv
  double h0 = 80;     // beginning height (km) of a meteor entering at 0 km/s
  double h100 = 130;  // and at 100 km/s; linear in between
};
StreamParams streamParams(const Settings& settings);

// What the chosen stream left for the trajectory: its row, the radiant
// corrected for zenith attraction, and the matching values.
struct StreamMatch {
  int stream = -1;
  double ra = 0, dec = 0;
  double r = 0, H1 = 0, Vo = 0, dv = 0;
};

// The entry velocity (km/s) of a meteor seen at elevation ev1Deg moving at
// av1 degrees per second, D degrees from its radiant, when it began at the
// height the velocity model gives for that velocity; *H1 gets that height.
double entryVelocityFromAngularVelocity(double av1, double ev1Deg, double DDeg,
                                        const StreamParams& p, double* H1);

// Matches object row `row` against every stream in use (stream = -1) or
// against stream row `stream` alone, writing the stream rows' working
// columns and the object's class, dr, dv, Vo, h1, lng1, lat1. The log, when
// not null, gets the matching lines. Rows classified by hand are left alone
// when matching all streams, and E-classes always. Returns 1 when a stream
// was chosen (then *match, when not null, tells which), else 0.
int classifyStream(CKTABLE& objects, int row, CKTABLE& streams, const ClipSky& sky,
                   const StreamParams& params, FILE* log, int stream, StreamMatch* match);

}  // namespace kv2
