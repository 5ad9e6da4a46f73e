// The projection of the sky into the current clip's image: the current
// camera profile, its lens tables built for IF.cx, the clip time and the
// station latitude.
#pragma once

#include "astro/calibration/sky_overlay.h"

namespace kv2 {

struct CalibrationLayerState;

// Rebuilds the lens model's radial table for the current profile and width
// and returns the projection the overlays use. The result points into state.
SkyProjection clipSkyProjection(CalibrationLayerState& state);

}  // namespace kv2
