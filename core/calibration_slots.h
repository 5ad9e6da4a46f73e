// Plugs photometry and calibration into the analysis driver: each new object
// row gets its Lmax and mag (and the trail's peak line in the log), the end
// of a run gives the clip the brightest row's mag, sec and class, the log
// and the clip columns get the valid star links, and batch analysis
// calibrates each clip first (AP.a_pos, AP.a_M).
#pragma once

#include "analysis/analysis_log.h"
#include "core/analysis_driver.h"

namespace kv2 {

// The valid star links (those with a star) of the current clip, each with its
// error under the current profile (an adjustment after linking counts).
StarLinkSummary validStarLinks(AppState& state);

// Fills the photometry, clipSummary, starLinks, calibrateClip and
// adjustAndCalibrate slots. The calibration reloads a clip through the
// driver's selectClip slot.
void installCalibrationSlots(AnalysisDriver& driver);

}  // namespace kv2
