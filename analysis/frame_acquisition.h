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

// Takes one head frame's histogram of non-negative grey changes into the
// noise level: the frame's level is the highest change five or more of its
// pixels reach, and the clip's is the highest frame's. With
// params.flashAside, one frame far above every other (a flash at one place,
// a lightning-lit cloud) is set aside, and the level is that of the others.
// Only changes above noiseHistogramFloor() need to be counted.
void raiseNoiseLevel(AnalysisRun& run, const uint32_t* hist256);
int noiseHistogramFloor(const AnalysisRun& run);

// Whether the highest head frame was set aside as a flash.
bool headFlashSetAside(const AnalysisRun& run);

// The fno given to objects of the step being detected.
inline int currentFno(const AnalysisRun& run) { return run.fieldNo > 0 ? run.fieldNo - 1 : 0; }

}  // namespace kv2
