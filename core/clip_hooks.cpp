/*
 * Builds the default callbacks that clip loading calls through the application state, and gives
 * access to them. Clip time is set or refreshed from the leap seconds and the profile's p_lng, and
 * discarding clip work clears links. A negative line clears the still image; the mask layer is
 * rebuilt, ECSV is written, and the replay, video, title and selection slots do nothing.
 * resetClipHooks puts these defaults back over any slot a caller replaced.
 */
#include "core/clip_hooks.h"

#include <filesystem>

#include "astro/calibration/clip_still.h"
#include "astro/calibration/mask_file.h"
#include "astro/calibration/star_links.h"
#include "astro/clip_time.h"
#include "astro/lens_model.h"
#include "core/app_state.h"
#include "reports/click_log.h"
#include "reports/ecsv_export.h"

namespace kv2 {

ClipHooks defaultClipHooks() {
  ClipHooks hooks;
  hooks.setClipTime = [](AppState& state, const ClipTime& time) {
    ClipTime& t = state.astro.clipTime;
    t = time;
    updateClipTime(state.astro.leapSeconds, state.settings.profile.p_lng, &t);
  };
  hooks.updateClipTime = [](AppState& state) {
    updateClipTime(state.astro.leapSeconds, state.settings.profile.p_lng, &state.astro.clipTime);
  };
  hooks.discardClipWork = [](AppState& state) { clearLinks(state); };
  hooks.closeReplay = [](AppState&) {};
  hooks.loadStillImage = [](AppState& state, int clipLine) {
    if (clipLine >= 0)
      loadClipStill(state, clipLine);
    else
      clearStillImage(state);
  };
  hooks.loadMaskLayer = [](AppState& state, int clipLine) { rebuildMaskLayer(state, clipLine); };
  hooks.readClickLog = [](AppState& state, const std::string& path) {
    state.clicks.clear();
    std::error_code error;
    // The old clicks are cleared first, so an empty or missing path leaves none.
    if (!path.empty() && std::filesystem::exists(path, error)) ReadClickLog(path, state.clicks);
  };
  hooks.setClipVideo = [](AppState&, const ClipVideo&) {};
  hooks.setWindowTitle = [](const std::string&) {};
  hooks.selectObject = [](AppState&, int) {};
  hooks.writeEcsv = [](AppState& state, int) { WriteEcsv(state); };
  return hooks;
}

ClipHooks& clipHooks() { return appState().clipHooks; }

void resetClipHooks() { clipHooks() = defaultClipHooks(); }

}  // namespace kv2
