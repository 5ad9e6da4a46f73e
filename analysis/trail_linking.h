// Links the objects of all steps into trails by nearest apparent angular
// speed, prunes short and faint trails, and falls back to one trail made of
// the run's largest object when none survives.
#pragma once

#include "analysis/analysis_run.h"

namespace kv2 {

// The speed limit, degrees per second, for linking an object to a trail last
// seen gap steps earlier; a negative value when the gap is too long to link.
double linkLimit(const StepConstants& k, int maxleap, int gap);

// Fills run.trails / run.trailCount from the object store. Always leaves at
// least one trail. Returns the number of trails.
int linkTrails(AnalysisRun& run);

}  // namespace kv2
