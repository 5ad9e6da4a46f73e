// The state the reports layer works on: the analysis layer's state and the
// click records of the current clip.
#pragma once

#include <vector>

#include "analysis/analysis_layer_state.h"
#include "reports/click_log.h"

namespace kv2 {

struct ReportsLayerState : AnalysisLayerState {
  // The click records of the View page for the current clip (its click log).
  std::vector<ClickRecord> clicks;
};

}  // namespace kv2
