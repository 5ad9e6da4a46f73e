// Magnitudes of the analysis: each object row's peak light sum and
// magnitude on the photometric line in force, the peak line of a trail's
// light curve for the analysis log, the brightest object of a run and the
// clip's summary recomputed from its object rows.
#pragma once

#include <cstdio>
#include <string>

#include "analysis/analysis_run.h"
#include "astro/calibration/calibration_state.h"
#include "core/storage/cell_table.h"

namespace kv2 {

// The brightest object row of a run: the smallest mag, from 99 and no row;
// only a strictly smaller mag replaces it.
struct BrightestObject {
  double mag = 99.0;
  int row = -1;
};

// Writes the row's Lmax (the trail's largest light sum) and mag, and makes
// the row the brightest when its mag is smaller. Returns the mag.
double rowPhotometry(CKTABLE& objects, int row, const Trail& trail, const PhotometricLine& line,
                     BrightestObject* brightest);

// The peak line of a trail's light curve: "---- peak mag %.2f at %d,
// (%d..%d,%d sample) peak_pos_ratio = %.2f\n"; empty for a trail of one
// frame or without objects.
std::string peakLine(const AnalysisRun& run, const Trail& trail, const PhotometricLine& line);

// The clip's mag, sec and class from the brightest row of the run (nothing
// when there is none).
void applyBrightestObject(CKTABLE& clips, CKTABLE& objects, int clip,
                          const BrightestObject& brightest);

// Recomputes the clip's mag, sec, class and cdegmax from its object chain.
void clipPhotometry(CKTABLE& clips, CKTABLE& objects, int clip);

}  // namespace kv2

namespace kv2 {
struct AnalysisLayerState;
// The photometry step of the end of a run for the object row `line` of trail
// `trail`: the peak line into the log (when one is written) and
// rowPhotometry on the line of the current calibration points. Meant for the
// perRow step of writeTrailRows; applyBrightestObject closes the run.
double trailRowPhotometry(AnalysisLayerState& state, int line, int trail, FILE* log,
                          BrightestObject* brightest);
}  // namespace kv2
