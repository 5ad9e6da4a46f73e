/*
 * Puts lambdas into the astronomy slots that call the astronomy routines on the state, copy their
 * results into the fields start-up reads, and turn success into the 1 or 0 the loader slots
 * return.
 */
#include "core/startup_astro.h"

#include "core/app_state.h"
#include "core/startup.h"
#include "core/storage/messages.h"

namespace kv2 {

void installAstroStartupHooks(StartupHooks& hooks) {
  hooks.loadLeapSeconds = [](AppState& state) {
    if (!loadLeapSeconds(leapSecondRowsFromTable(*state.leapSeconds), &state.astro.leapSeconds))
      FatalError("%s", kLeapSecondsInvalid);
  };
  hooks.initClipTime = [](AppState& state) {
    ClipTime& t = state.astro.clipTime;
    t = ClipTime{};  // 2000-01-01 00:00:00, clock offset 0
    updateClipTime(state.astro.leapSeconds, state.settings.profile.p_lng, &t);
  };
  hooks.buildSolarMonthTable = [](AppState& state) {
    // Built once per process; a later start-up reuses the table.
    if (!state.astro.solarMonths.built) buildSolarMonthTable(&state.astro.solarMonths);
  };
  hooks.loadGroundMap = [](AppState& state, const std::string& path) {
    const bool loaded = loadGroundMap(path, &state.astro.groundMap);
    // The size is copied even when loading failed, so these fields hold whatever the reader left.
    state.groundMapWidth = state.astro.groundMap.cx;
    state.groundMapHeight = state.astro.groundMap.cy;
    return loaded ? 1 : 0;
  };
  hooks.loadMapMarks = [](AppState& state, std::FILE* file) {
    loadMapMarks(file, &state.astro.mapMarks);
    int marks = 0;
    // Only marks with a nonzero kind count, and the hook returns 1 whatever loadMapMarks read.
    for (const MapMark& mark : state.astro.mapMarks.entries) marks += mark.kind != 0 ? 1 : 0;
    state.addedMarkCount = marks;
    return 1;
  };
}

}  // namespace kv2
