/*
 * Connects the analysis run to the replay thread. startRun installs a frame consumer whose onFrame
 * passes each snapshot to analyseFrame and posts NextFrame while more frames are wanted.
 * publishWindow keeps the replay thread's consumer window in step with the run after each frame.
 * endRun removes the consumer, and processTrails then turns every trail into an object row.
 */
#include "analysis/analysis_replay.h"

#include <climits>

#include "analysis/trail_linking.h"
#include "core/storage/cell_table.h"
#include "platform/ui_hooks.h"

namespace kv2 {

namespace {

// The replay thread steps while consumerFrame <= consumerLastFrame.
void publishWindow(const AnalysisRun& run, CReplayThread& replay) {
  replay.consumerFrame = run.fieldNo;
  // A negative endBound means the run has no end bound, so the window stays open up to INT_MAX.
  replay.consumerLastFrame = run.endBound < 0 ? INT_MAX : run.endBound;
}

}  // namespace

int startRun(AnalysisLayerState& state, CReplayThread& replay, const uint8_t* maskLayer,
             std::function<void()> endOfClip) {
  // Nothing starts without a current clip or when the control block's video kind is 0.
  if (state.currentClip < 0 || replay.controlBlock.videoKind == 0) return 0;
  if (state.analysis.running) {
    if (endOfClip) endOfClip();
    return 0;
  }
  // Closing the graph removes the consumer's onFrame, so the close must be
  // handled before the consumer goes in.
  replay.postAndWait(ReplayCommand::Close);
  if (!initRun(state, maskLayer)) return 0;
  state.analysis.running = true;
  FrameConsumer consumer;
  // The lambda captures state and replay by reference, so both must outlive the installed consumer
  // until endRun clears it.
  consumer.onFrame = [&state, &replay] { onFrame(state, replay); };
  consumer.onFramesEnded = std::move(endOfClip);
  replay.setFrameConsumer(std::move(consumer));
  publishWindow(state.analysis, replay);
  replay.fieldOrderBbf = state.settings.p_bbf;
  replay.currentClip = state.currentClip;
  replay.chooseReplayPath();
  replay.post(ReplayCommand::NextFrame);
  return 1;
}

void onFrame(AnalysisLayerState& state, CReplayThread& replay) {
  const ReplayControlBlock& block = replay.controlBlock;
  // The clip's end is trusted only when the replay reports a positive duration; otherwise only
  // analyseFrame's own checks end the run.
  const bool atEnd = replay.clipDuration() > 0 && replay.currentPosition() >= replay.clipDuration();
  const int more = analyseFrame(state, block.snapshot, block.width, block.height, atEnd);
  publishWindow(state.analysis, replay);
  // The window is published even on the last frame; leaving NextFrame unposted is what stops the
  // stepping.
  if (more) replay.post(ReplayCommand::NextFrame);
}

void endRun(AnalysisLayerState& state, CReplayThread& replay) {
  if (replay.frameSteppingMode()) replay.post(ReplayCommand::Close);
  replay.clearFrameConsumer();
  state.analysis.running = false;
}

int processTrails(AnalysisLayerState& state, const SkyMapping& sky, FILE* log,
                  const std::function<void(int line, int trail, const TrailRow& row)>& perRow) {
  const int trails = state.analysis.trailCount;
  for (int t = 0; t < trails; ++t) {
    TrailRow row;
    const int line = processTrail(state, t, sky, log, &row);
    if (perRow) perRow(line, t, row);
  }
  return trails;
}

}  // namespace kv2
