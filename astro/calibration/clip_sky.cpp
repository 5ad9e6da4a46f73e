/*
 * Rebuilds the lens radial table from the settings' profile, then gathers what projecting the
 * loaded clip's sky needs (profile, lens, precession, clip time, latitude) into one SkyProjection.
 */
#include "astro/calibration/clip_sky.h"

#include "astro/calibration/calibration_layer_state.h"
#include "astro/lens_model.h"
#include "core/storage/messages.h"

namespace kv2 {

SkyProjection clipSkyProjection(CalibrationLayerState& state) {
  const CameraProfile& profile = state.settings.profile;
  // Rebuilt on each call so the table follows the profile in force and the image width.
  if (!buildRadialTable(profile, state.settings.cx, &state.astro.lens.radial))
    FatalError("%s", kRadialTableTooSmall);
  SkyProjection sky;
  // These are pointers into state, valid only while state lives.
  sky.profile = &profile;
  sky.lens = &state.astro.lens;
  sky.precession = &state.astro.precession;
  sky.mjdTt = state.astro.clipTime.mjdTt;
  sky.lstDeg = state.astro.clipTime.lstDeg;
  sky.latDeg = profile.p_lat;
  return sky;
}

}  // namespace kv2
