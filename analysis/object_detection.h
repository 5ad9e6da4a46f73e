// Objects of one step: lit pixels of the step's rows grouped by an asymmetric
// neighbourhood window, measured for brightness, light sum and centre.
#pragma once

#include "analysis/analysis_run.h"

namespace kv2 {

// Labels the lit pixels of rows firstRow, firstRow + rowStep, ... (rowStep 1
// for a frame, 2 for a field) and stores the objects of more than minPix
// pixels in the slots of step run.steps (at most kObjectsPerStep). A lit pixel
// joins the label of every lit pixel within 15 columns to its left on the
// same row, or within 15 rows above and from 15 columns to its left to 16 to
// its right (the window is scanned forward, hence the asymmetry).
void detectStep(AnalysisRun& run, int firstRow, int rowStep);

}  // namespace kv2
