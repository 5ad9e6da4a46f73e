/*
 * Fills the driver's calibration slots, then gives clip selection and record writing engine
 * defaults only where the front end set none, so its own slots win.
 */
#include "analysis/engine_slots.h"

#include "analysis/analysis_driver.h"
#include "analysis/calibration_slots.h"
#include "core/analysis_record.h"
#include "core/clip_select.h"

namespace kv2 {

void installEngineSlots(AnalysisDriver& driver) {
  installCalibrationSlots(driver);
  if (!driver.selectClip)
    driver.selectClip = [](AppState& state, int line) { SelectClip(state, line, true); };
  if (!driver.writeRecord)
    driver.writeRecord = [](AppState& state) { return WriteAnalysisRecord(state); };
}

}  // namespace kv2
