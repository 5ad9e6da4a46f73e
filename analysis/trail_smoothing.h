// Smoothing of a trail's fitted positions: a running straight line in time
// through the major coordinate, the other coordinate taken on the great circle.
#pragma once

#include <cstdio>

#include "analysis/analysis_run.h"
#include "analysis/great_circle_fit.h"

namespace kv2 {

// Smoothing window of object i of a trail of n objects (n >= 7): points lo .. hi.
void smoothingWindow(int i, int n, int* lo, int* hi);

// Replaces raFit/decFit of the objects of trails of 7 or more objects by the
// smoothed path; shorter trails keep their great-circle projection.
void smoothTrail(AnalysisRun& run, const Trail& t, const GreatCircleFit& fit, FILE* log);

}  // namespace kv2
