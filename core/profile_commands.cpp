/*
 * Carries out three profile-page commands on the shared AppState: loading a profile file the user
 * picks, saving the current clip's record, and appending an empty object row. After a profile is
 * loaded, the clip's time is recomputed from the new longitude, and the mask editor, profile
 * analysis and view pages are refreshed to show it.
 */
#include "core/profile_commands.h"

#include <filesystem>

#include "analysis/object_rows.h"
#include "astro/calibration/profile_file.h"
#include "astro/clip_time.h"
#include "core/analysis_driver.h"
#include "core/analysis_run_lifecycle.h"
#include "core/app_state.h"
#include "core/clip_reanalysis.h"
#include "core/storage/path_join.h"
#include "platform/ui_hooks.h"
#include "reports/period_summary.h"

namespace kv2 {

int readChosenProfile(AppState& state) {
  FileChoice choice;
  choice.title = "Profile";
  choice.directory = joinPath(state.programDir, kProfileDirName);
  choice.filter = "*.XML";
  const std::string path = uiHooks().chooseOpenFile(choice);
  // An empty path from the chooser is treated as a cancel, and nothing changes.
  if (path.empty()) return 0;
  const int held = loadProfileFile(state, path);
  // The name is that of the file chosen, whatever it held.
  state.currentProfileName = std::filesystem::path(path).filename().string();
  // Redone after loading because the file may carry a different longitude p_lng.
  updateClipTime(state.astro.leapSeconds, state.settings.profile.p_lng, &state.astro.clipTime);
  for (PageId page : {PageId::MaskEditor, PageId::ProfileAnalyze, PageId::View})
    uiHooks().refreshPage(page);
  return held;
}

int saveClipRecordAsProfile(AppState& state) {
  if (!currentClipPresent(state)) return 0;
  // The record names itself as the clip's profile and the current one.
  return saveAnalysisRecord(state);
}

int addObjectToClip(AppState& state) {
  if (!currentClipPresent(state) || !state.objects) return -1;
  // The row is built from an empty TrailRow for the current clip; its line becomes the current
  // object.
  const int row = appendObjectRow(*state.objects, *state.clips, state.currentClip, TrailRow{});
  state.currentObject = row;
  return row;
}

}  // namespace kv2
