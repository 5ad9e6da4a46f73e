// The per-frame work of an analysis run: the grey image, the background and
// noise level of the head stretch before the trigger, and the lit image and
// field-by-field object detection of the analysed stretch.
#pragma once

#include <cstdint>

#include "analysis/analysis_run.h"

namespace kv2 {

// Handles one delivered frame (24-bit blue-green-red, run.W x run.H, rows in
// buffer order). Returns 0 without touching the state once the run holds its
// largest number of steps (the rest of the clip is ignored), else 1.
int acquireFrame(AnalysisRun& run, const uint8_t* bgr);

// Raises the noise level (never lowers it) from a histogram of non-negative
// grey changes: the highest level reached by five or more pixels.
void raiseNoiseLevel(AnalysisRun& run, const uint32_t* hist256);

// The fno given to objects of the step being detected.
inline int currentFno(const AnalysisRun& run) { return run.fieldNo > 0 ? run.fieldNo - 1 : 0; }

}  // namespace kv2
