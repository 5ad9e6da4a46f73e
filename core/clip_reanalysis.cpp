/*
 * Analyses the current clip afresh. After confirming it is present, the clip's errm is marked -1
 * and the driver's optional calibration runs before analyzeClip.
 */
#include "core/clip_reanalysis.h"

#include "core/analysis_driver.h"
#include "core/app_state.h"
#include "core/storage/cell_table.h"
#include "core/storage/table_schemas.h"

namespace kv2 {

bool currentClipPresent(AppState& state) {
  return state.clips && state.currentClip >= 0 && state.currentClip < state.clips->lineCount() &&
         state.clips->IsLinePresent(state.currentClip);
}

int analyzeClipAfresh(AppState& state) {
  if (!currentClipPresent(state)) return 0;
  state.clips->SetFloat(state.currentClip, ClipCol::errm, -1);
  AnalysisDriver& driver = state.driver;
  // When adjustAndCalibrate is empty, the clip is analysed with the calibration it already has.
  if (driver.adjustAndCalibrate) driver.adjustAndCalibrate(state);
  driver.clipsDone = driver.clipsTotal = 1;
  return analyzeClip(state);
}

}  // namespace kv2
