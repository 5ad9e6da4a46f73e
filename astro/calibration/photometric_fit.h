// The photometric relation m = k log10(L) + c between a background-corrected
// light sum L and a stellar magnitude: the line from its two calibration
// points with bounds on the slope, the circular aperture that measures
// linked stars, the least-squares fit of the line to them and the display
// limit set from the field of view ("smag").
#pragma once

#include <string>

#include "astro/calibration/calibration_layer_state.h"
#include "astro/calibration/calibration_state.h"

namespace kv2 {

// The line through the calibration points (L_H = AP.maxl, m_H = AP.maxm) and
// (L_L = AP.minl, m_L = AP.minm), its slope kept between AP.magk2 and
// AP.magk1. Levels below 1 fall back to L_L = 1, L_H = 255, k = -2.5,
// c = 6.1. The label gets "m=%.2f*log(L)+%.2f".
void deriveLine(Settings& settings, PhotometricLine* line, std::string* label);
// deriveLine on the state's settings and line.
void deriveLine(CalibrationLayerState& state);

// k log10(L) + c, or c when L < 1.
double magnitudeOf(const PhotometricLine& line, double L);

// The disc (distance below radius) and ring (radius up to 1.49 radius)
// offsets within -20..20, as many as the lists hold.
void buildAperture(int radius, ApertureOffsets* offsets);

// Measures a link through the aperture (rebuilt when AP.magr changed) on the
// grey bytes of the mask layer: peak, ring pixels and background, disc pixels,
// lsum, saturated pixels and lgL.
void measureAperture(CalibrationLayerState& state, StarLink* link);

// A catalogue star's effective magnitude: magnitude + AP.bvf x (B-V).
double effectiveMagnitude(const CalibrationLayerState& state, int star);

struct PhotometricFit {
  int n = 0;              // links used
  bool fitted = false;    // false: no link, the line is unchanged
  double k = 0, c = 0;    // the new line
  double meanError = -1;  // mean |predicted - m*| against the previous line
  double sd = 0, dmax = 0;
};

// "mag": fits the line to the links with a star whose effective magnitude is
// not above AP.minm, stores it as calibration points and writes the clip's
// errm. Refused (n = 0, not fitted) without links or in manual link mode.
PhotometricFit fitPhotometry(CalibrationLayerState& state);

// "smag": AP.dispmag = (log10(500 / (1 - cos(p_vx / 2))) - 0.9) / 0.47.
void autoDisplayLimit(CalibrationLayerState& state);

}  // namespace kv2

namespace kv2 {
// The line of the settings' calibration points without changing them (the
// fallback line when a level is below 1).
PhotometricLine photometricLineOf(const Settings& settings);
}  // namespace kv2
