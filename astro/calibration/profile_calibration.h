// The profile adjustment on the current clip: the full adjustment ("adj pos
// all") on a worker thread behind the progress dialog, the quick pointing
// fit ("pos 3"), "ADJUST", the per-clip calibration of batch analysis, the
// profile page's summary and the axis nudges.
#pragma once

#include <functional>
#include <string>

#include "astro/calibration/calibration_layer_state.h"
#include "astro/calibration/profile_adjustment.h"

namespace kv2 {

// The descent target of the state: its profile, lens tables, image size and
// fit points.
AdjustTarget adjustTargetOf(CalibrationLayerState& state);

// Mean pixel error of the current fit points.
double meanPixelError(CalibrationLayerState& state);

// The summary text (also kept as the summary label). Rebuilds the fit points.
std::string profileSummary(CalibrationLayerState& state);

// "adj pos all": refused with "Please make m-s link before adjusting"
// without fit points; otherwise runs the adjustment on a worker thread while
// the progress dialog shows "profile adjust running" (Stop ends it after the
// running pass). Returns the passes run, -1 when refused.
int adjustProfile(CalibrationLayerState& state);

// "pos 3": p_az, p_ev and p_rot (only p_az and p_ev with one fit point, with
// "link is only one.\nJust adjust az, elv only"). Returns 0 when refused.
int adjustPointing(CalibrationLayerState& state);

// Reloads the current clip (restoring the profile of its record); supplied by
// the clip list. Returns 1 when the clip was loaded again.
using ClipReloader = std::function<int(CalibrationLayerState&)>;

// "ADJUST": the calibration of calibrateLoadedClip from the profile in force
// (a star mask built first when the layer has none), with the photometric
// fit when the fit is accepted. A fit that is not accepted is said with a
// message; the clip is reloaded (its record's profile back), its links are
// cleared and state.calibration.verdict says why. Returns the fit point
// count of an accepted fit, else 0.
int adjustAndCalibrate(CalibrationLayerState& state, const ClipReloader& reload);

// The per-clip step of batch analysis when AP.a_pos or AP.a_M is set. With
// AP.a_pos: from the batch's start profile (beginBatchCalibration), a star
// mask built when the layer has none, the calibration of
// calibrateLoadedClip (once more on a rebuilt star mask with AP.a_remake);
// a fit that is not accepted asks "M-S link error is too bog\n OK to ignore,
// cancel to break" (AP.a_maskc), then the clip is reloaded (its record's
// profile back) and its links cleared; state.calibration.verdict says what
// happened. Without AP.a_pos: links and the photometric fit (AP.a_M) under
// the clip's profile. Returns 0 when the user cancelled the batch, else 1.
int calibrateClip(CalibrationLayerState& state, const ClipReloader& reload);

// A batch starts every clip's calibration from the profile and photometric
// calibration points in force now (not from a clip's earlier record), so a
// batch run again over the same clips gives the same records.
// The start of clip line `line` is the profile its directory gave
// (state.calibration.clipStarts) when known, else the profile in force when
// the batch began.
void beginBatchCalibration(CalibrationLayerState& state);
void startClipCalibration(CalibrationLayerState& state, int line);
void endBatchCalibration(CalibrationLayerState& state);

// The profile and photometric calibration points of the settings.
CalibrationStart calibrationStartOf(const Settings& settings);

// The "move" arrows: moves the axis by AP.pstep pixels (times sign) along x
// (axis 0) or y (axis 1), keeping the sky's orientation in the image.
void nudgeAxis(CalibrationLayerState& state, int axis, int sign);

}  // namespace kv2
