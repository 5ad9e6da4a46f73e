// The state the analysis layer works on: the video layer's state, the
// analysis run with its work images and stores, and the slots of re-classing.
#pragma once

#include "analysis/analysis_run.h"
#include "analysis/classification_ops.h"
#include "video/video_layer_state.h"

namespace kv2 {

struct AnalysisLayerState : VideoLayerState {
  // The analysis run: its work images and object and trail stores.
  AnalysisRun analysis;
  ReclassHooks reclass;
};

}  // namespace kv2
