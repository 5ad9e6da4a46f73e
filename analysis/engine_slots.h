// Everything the engine puts into the analysis driver for a front end: the
// photometry, the clip summary, the star links of the log and the clip
// columns, the calibration of each clip of a batch (AP.a_pos, AP.a_M), the
// analysis record and the loading of a clip. A front end installs these
// once and adds only what is its own (which clips a batch takes, progress).
#pragma once

namespace kv2 {

struct AnalysisDriver;

// Fills the engine's slots of driver. selectClip (SelectClip with the
// analysis record's per-frame data read again) and writeRecord
// (WriteAnalysisRecord) are filled only when the front end left them empty.
// The calibration reloads a clip through driver's selectClip, so driver
// must outlive its use.
void installEngineSlots(AnalysisDriver& driver);

}  // namespace kv2
