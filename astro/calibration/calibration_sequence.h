// A whole calibration of the loaded clip without a user at the pages, as
// kv2cli calibrate runs it: automatic links and "ADJUST"-style pointing fits
// with a search radius that narrows from three times AP.m_dlim to AP.m_dlim
// (so that a pointing off by a degree still finds its stars), optionally the
// full adjustment ("adj pos all") on links made again with the better
// profile, and the photometric fit.
#pragma once

#include "astro/calibration/calibration_layer_state.h"

namespace kv2 {

struct CalibrationOutcome {
  int fitPoints = 0;
  double meanPixelError = -1;  // -1: too few fit points to adjust
  int photometricLinks = 0;    // links the photometric fit used (0: line unchanged)
};

CalibrationOutcome calibrateLoadedClip(CalibrationLayerState& state, bool full);

}  // namespace kv2
