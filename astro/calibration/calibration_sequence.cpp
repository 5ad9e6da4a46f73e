#include "astro/calibration/calibration_sequence.h"

#include "astro/calibration/photometric_fit.h"
#include "astro/calibration/profile_calibration.h"
#include "astro/calibration/star_links.h"

namespace kv2 {

CalibrationOutcome calibrateLoadedClip(CalibrationLayerState& state, bool full) {
  CalibrationOutcome out;
  Settings& s = state.settings;
  const int dlim = s.m_dlim;
  for (int factor : {3, 2, 1}) {
    s.m_dlim = dlim * factor;
    out.fitPoints = autoLinkSequence(state);
    if (out.fitPoints <= 5) continue;
    for (int i = 0; i < 4; ++i) adjustPointing(state);
  }
  s.m_dlim = dlim;
  if (full) {
    for (int round = 0; round < 2; ++round) {
      out.fitPoints = autoLinkSequence(state);
      if (out.fitPoints == 0) break;
      adjustProfile(state);
    }
  }
  out.fitPoints = buildFitPoints(state);
  if (out.fitPoints > 0) out.meanPixelError = meanPixelError(state);
  out.photometricLinks = fitPhotometry(state).n;
  profileSummary(state);
  return out;
}

}  // namespace kv2
