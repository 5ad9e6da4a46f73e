// The analysis as the frame consumer of the replay thread: a run starts on
// the current clip, takes every frame the replay thread steps to, and ends
// with the end-of-clip step on the replay thread.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>

#include "analysis/analysis_session.h"
#include "video/replay_thread.h"

namespace kv2 {

// Starts analysing the current clip: stops the replay graph, installs the
// consumer (onFrame here, onFramesEnded = endOfClip), runs initRun with the
// mask layer, points the replay at the clip's video and asks for the first
// frame. When a run is still under way it runs endOfClip at once instead
// (that finishes the run). Returns 1 when a run was started.
int startRun(AnalysisLayerState& state, CReplayThread& replay, const uint8_t* maskLayer,
             std::function<void()> endOfClip);

// The consumer's onFrame: analyses the frame in the snapshot and asks for
// the next one.
void onFrame(AnalysisLayerState& state, CReplayThread& replay);

// Ends the run after its end-of-clip step: tells the replay thread to stop
// when it steps frames, clears its stop position and removes the consumer.
void endRun(AnalysisLayerState& state, CReplayThread& replay);

// Whether a run's consumer is installed.
inline bool runUnderWay(const AnalysisLayerState& state) { return state.analysis.running; }

// Writes one object row per trail of the run (after linkTrails), in trail
// order; perRow (may be empty) runs on each new row before the next trail
// (photometry, classification, trajectory). Returns the number of rows.
int processTrails(AnalysisLayerState& state, const SkyMapping& sky, FILE* log,
                  const std::function<void(int line, int trail, const TrailRow& row)>& perRow);

}  // namespace kv2
