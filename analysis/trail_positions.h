// Turns one linked trail into the values of its object row: frames, pixel
// counts, the great circle (fitted and, for long trails, refitted without the
// worst points), the smoothed path, angular velocities, start and end points.
#pragma once

#include <cstdio>
#include <string>

#include "analysis/analysis_run.h"
#include "analysis/great_circle_fit.h"
#include "analysis/sky_mapping.h"

namespace kv2 {

// The geometric and timing columns of an object row, named as the columns.
struct TrailRow {
  int fs = 0, fe = 0, fN = 0, sN = 0;
  double sec = 0;
  double av = 0;
  int pix = 0, bmax = 0, bN = 0;
  double cdeg = 0, cdegmax = -1;
  int io = 0;
  double raP = 0, dcP = 0;
  double av1 = 0;
  double x1 = 0, y1 = 0, az1 = 0, ev1 = 0, ra1 = 0, dc1 = 0;
  double x2 = 0, y2 = 0, az2 = 0, ev2 = 0, ra2 = 0, dc2 = 0;
  double azm = 0, evm = 0, ram = 0, dcm = 0;
  double avs = -1, ave = -1, ras = -1, dcs = -1, rae = -1, dce = -1;
  double Tse = 0;
  double delay = 0;
  double Lmax = 0;  // the trail's largest light sum (for photometry)
  // Field-order evidence of the last fit, for fieldOrderLooksReversed.
  double SX = 0, SY = 0;
  int Z = 0;
  int len = 0;
};

// Measures trail trailIndex of the run: log line, great-circle fit and refit,
// smoothing, angular velocity, start and end points, io. clipHead is the
// clip's head (frames before the trigger), used when the trail has no frame.
TrailRow measureTrail(AnalysisRun& run, int trailIndex, const SkyMapping& sky, int clipHead,
                      FILE* log);

// True when an interlaced trail zig-zags as a trail with its fields in the
// wrong order does (checked after classification; E-classes are left out).
bool fieldOrderLooksReversed(const AnalysisParams& params, const TrailRow& row,
                             const std::string& className);

// The io flags: 1 when (x1, y1) lies inside the frame margin, 2 for (x2, y2).
int insideFlags(double x1, double y1, double x2, double y2, int W, int H);

}  // namespace kv2
