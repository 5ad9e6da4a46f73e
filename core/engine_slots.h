// Everything the engine puts into the analysis driver for a front end: the
// photometry, the clip summary, the star links of the log and the clip
// columns, the calibration of each clip of a batch (AP.a_pos, AP.a_M), the
// analysis record and the loading of a clip. A front end installs these
// once and adds only what is its own (which clips a batch takes, progress).
#pragma once

namespace kv2 {

struct AnalysisDriver;
struct AppState;

// Fills the engine's slots of driver. selectClip (SelectClip with the
// analysis record's per-frame data read again) and writeRecord
// (WriteAnalysisRecord) are filled only when the front end left them empty.
// The calibration reloads a clip through driver's selectClip, so driver
// must outlive its use.
void installEngineSlots(AnalysisDriver& driver);

// Puts classifyAndPlaceObject into the driver's classification slot, which
// returns the row's class for the field-order test.
void installClassification(AnalysisDriver& driver);

// Connects the lower layers' slots of a new engine object to the
// application: re-classing loads clips through the driver's selectClip (else
// with their clip time only), summarises through its clipSummary and saves
// the analysis record; the peak-hold image reloads its clip.
void wireLayerSlots(AppState& state);

}  // namespace kv2
