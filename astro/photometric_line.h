// The photometric line m = k log10(L) + c of the current profile, derived
// from its two calibration points (level, magnitude) with the slope kept
// between two bounds.
#pragma once

namespace kv2 {

struct Settings;

struct PhotometricLine {
  double k = -2.5;
  double c = 6.1;
};

// The line through (levH, magH) and (levL, magL), slope limited to
// [slopeMin, slopeMax]. Levels below 1 give the fallback line k = -2.5,
// c = 6.1; two equal levels (no slope defined) take the mean of the bounds.
PhotometricLine derivePhotometricLine(int levH, float magH, int levL, float magL, float slopeMax,
                                      float slopeMin);

// The line of the calibration settings in force (AP.maxl, AP.maxm, AP.minl,
// AP.minm, bounds AP.magk1 and AP.magk2).
PhotometricLine photometricLineOf(const Settings& settings);

}  // namespace kv2
