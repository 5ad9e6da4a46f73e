// The analysis run of the program: its parameters from the settings and the
// selected clip, the start of a run on the selected clip, the handling of a
// delivered frame, and the object rows written from the trails at the end.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "analysis/analysis_layer_state.h"
#include "analysis/sky_mapping.h"
#include "analysis/trail_positions.h"

namespace kv2 {

// The run parameters from the settings in force and the clip's row.
AnalysisParams analysisParams(const Settings& settings, CKTABLE& clips, int clipLine);

// Starts a run on the current clip: repairs its frame rate, head and length
// when the capture record lacks them, resets the run (the mask layer, one
// flag byte per pixel of IF.cx x IF.cy or null, excludes pixels), sets the
// bounds and timing, and deletes the clip's earlier object rows. Returns 0
// when no clip is current or the frame size is not supported.
int initRun(AnalysisLayerState& state, const uint8_t* maskLayer);

// Handles one frame delivered for the run (24-bit blue-green-red, rows in
// buffer order, IF.cx x IF.cy). Returns 1 when the next frame is wanted, 0
// when the run should get no more frames (a stop, the clip's end, or a frame
// of the wrong size).
int analyseFrame(AnalysisLayerState& state, const uint8_t* frame, int W, int H, bool atClipEnd);

// The text line of the processing dialog while a run is under way.
std::string progressLine(const AnalysisRun& run);

// Measures trail trailIndex and writes its object row chained to the current
// clip. Returns the new row's line.
int processTrail(AnalysisLayerState& state, int trailIndex, const SkyMapping& sky, FILE* log,
                 TrailRow* row);

// Sets fieldOrderSuspect when the trail's row, classified as className,
// zig-zags as swapped fields do.
void checkFieldOrder(AnalysisLayerState& state, const TrailRow& row, const std::string& className);

}  // namespace kv2
