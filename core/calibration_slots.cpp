#include "core/calibration_slots.h"

#include "analysis/photometry.h"
#include "astro/calibration/profile_calibration.h"
#include "astro/calibration/star_links.h"
#include "core/app_state.h"

namespace kv2 {

StarLinkSummary validStarLinks(AppState& state) {
  StarLinkSummary summary;
  for (const StarLink& link : state.calibration.links) {
    if (link.star < 0 || link.star >= state.starCatalogue.count()) continue;
    // The error under the profile the clip is analysed with: an adjustment
    // made after the link moved both the measured direction and the star.
    StarLink now = link;
    pixelDirection(state, now.x, now.y, &now.az, &now.ev, &now.ra, &now.dec);
    linkResiduals(state, &now, link.star);
    LoggedStarLink l;
    l.x = link.x;
    l.y = link.y;
    starDirection(state, link.star, &l.az, &l.ev);
    l.ra = state.starCatalogue.ra[link.star];
    l.dec = state.starCatalogue.dec[link.star];
    l.ddeg = now.angularResidual;
    summary.links.push_back(l);
  }
  return summary;
}

void installCalibrationSlots(AnalysisDriver& driver) {
  // The brightest row of the run under way lives with the run; the clip
  // summary closes the run.
  driver.photometry = [](AppState& state, int row, int trail, const TrailRow&, std::FILE* log) {
    trailRowPhotometry(state, row, trail, log, &state.driver.lifecycle.brightest);
  };
  driver.clipSummary = [](AppState& state, int clip) {
    BrightestObject& brightest = state.driver.lifecycle.brightest;
    applyBrightestObject(*state.clips, *state.objects, clip, brightest);
    brightest = BrightestObject{};
  };
  driver.starLinks = validStarLinks;
  // Reloading restores the profile of the clip's record (and its mask layer).
  auto reload = [&driver](CalibrationLayerState& layer) {
    AppState& s = static_cast<AppState&>(layer);
    if (!driver.selectClip || s.currentClip < 0) return 0;
    driver.selectClip(s, s.currentClip);
    return 1;
  };
  driver.calibrateClip = [reload](AppState& state) { return calibrateClip(state, reload); };
  driver.adjustAndCalibrate = [reload](AppState& state) {
    return adjustAndCalibrate(state, reload);
  };
}

}  // namespace kv2
