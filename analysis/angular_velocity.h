// Angular velocity along a trail: speeds between successive fitted positions,
// then a running least-squares line through those speeds, read at the
// measuring points.
#pragma once

#include <cstdio>

#include "analysis/analysis_run.h"

namespace kv2 {

// Indexes into a trail of n objects: the measuring point H, the first point
// H1, the early point S and the late point E.
struct AvIndexes {
  int H, H1, S, E;
};
AvIndexes avIndexes(int n, const StepConstants& k);

struct AngularVelocity {
  double av = 0;              // at H, degrees per second (0 when outside 0 .. 180)
  double av1 = 0;             // at H1
  double avs = -1, ave = -1;  // at S and E
  double ras = -1, dcs = -1, rae = -1, dce = -1;
  double tS = 0, tE = 0;  // times of S and E, seconds
  double Tse = 0;         // tE - tS
};

// Measures the angular velocity of trail t from its objects' raFit/decFit.
AngularVelocity measureAngularVelocity(AnalysisRun& run, const Trail& t, FILE* log);

}  // namespace kv2
