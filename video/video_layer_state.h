// The state the video layer works on: the calibration layer's state and the
// peak-hold image in the making.
#pragma once

#include "astro/calibration/calibration_layer_state.h"
#include "video/peak_hold.h"

namespace kv2 {

struct VideoLayerState : CalibrationLayerState {
  PeakHold peakHold;
};

}  // namespace kv2
