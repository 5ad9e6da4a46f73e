/*
 * Fills the analysis driver's slots and the lower layers' slots with the engine's clip selection,
 * record writing, classification, summary and clip reload. Only the re-class loader captures
 * anything: a copy of the default reclass hooks. Those slots cast the layer state to AppState, so
 * they need layers that are part of an AppState.
 */
#include "core/engine_slots.h"

#include "analysis/classification_ops.h"
#include "analysis/photometry.h"
#include "core/analysis_driver.h"
#include "core/analysis_record.h"
#include "core/app_state.h"
#include "core/calibration_slots.h"
#include "core/clip_select.h"
#include "core/storage/table_schemas.h"

namespace kv2 {

void installEngineSlots(AnalysisDriver& driver) {
  installCalibrationSlots(driver);
  // A selectClip or writeRecord that the front end set before this call is kept.
  if (!driver.selectClip)
    driver.selectClip = [](AppState& state, int line) { SelectClip(state, line, true); };
  if (!driver.writeRecord)
    driver.writeRecord = [](AppState& state) { return WriteAnalysisRecord(state); };
}

void installClassification(AnalysisDriver& driver) {
  driver.classify = [](AppState& state, int row, FILE* log) {
    classifyAndPlaceObject(state, row, log);
    // The class is read back from the object's row once classification has placed it.
    return std::string(state.objects->GetTextOrEmpty(row, ObjCol::class_));
  };
}

void wireLayerSlots(AppState& state) {
  const ReclassHooks clipTimeOnly = defaultReclassHooks();
  // The driver slot is looked up at each call, so a selectClip set after this wiring is still
  // used.
  state.reclass.loadClip = [clipTimeOnly](AnalysisLayerState& layer, int clip) {
    AppState& app = static_cast<AppState&>(layer);
    if (app.driver.selectClip)
      app.driver.selectClip(app, clip);
    else
      clipTimeOnly.loadClip(layer, clip);
  };
  // Re-classing happens outside a run: the summary is recomputed from the
  // clip's objects (the driver's clipSummary closes a run and knows only the
  // brightest object of the run under way).
  state.reclass.clipSummary = [](AnalysisLayerState& layer, int clip) {
    AppState& app = static_cast<AppState&>(layer);
    if (app.clips && app.objects) clipPhotometry(*app.clips, *app.objects, clip);
  };
  state.reclass.saveRecord = [](AnalysisLayerState& layer) {
    return saveAnalysisRecord(static_cast<AppState&>(layer));
  };
  state.peakHold.reloadClip = [](VideoLayerState& layer, int clip) {
    SelectClip(static_cast<AppState&>(layer), clip, true);
  };
}

}  // namespace kv2
