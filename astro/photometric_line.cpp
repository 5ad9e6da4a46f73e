/*
 * Derives the slope and intercept of the photometric line from two calibration points, either
 * given directly or taken from the settings.
 */
#include "astro/photometric_line.h"

#include <algorithm>
#include <cmath>

#include "core/settings.h"

namespace kv2 {

PhotometricLine derivePhotometricLine(int levH, float magH, int levL, float magL, float slopeMax,
                                      float slopeMin) {
  PhotometricLine line;
  if (levH < 1 || levL < 1) return line;  // k = -2.5, c = 6.1
  if (levH == levL) {
    line.k = (static_cast<double>(slopeMax) + slopeMin) / 2.0;
  } else {
    // The slope is the magnitude difference over log10 of the level ratio, then clamped: levels
    // 1000 and 10 with magnitudes 1 and 6 give k = -5 / 2 = -2.5.
    line.k = (static_cast<double>(magH) - magL) / std::log10(static_cast<double>(levH) / levL);
    line.k = std::min(line.k, static_cast<double>(slopeMax));
    line.k = std::max(line.k, static_cast<double>(slopeMin));
  }
  // The intercept makes the line pass through the high point, whether the slope was computed,
  // clamped or averaged.
  line.c = magH - line.k * std::log10(static_cast<double>(levH));
  return line;
}

PhotometricLine photometricLineOf(const Settings& s) {
  return derivePhotometricLine(s.maxl, s.maxm, s.minl, s.minm, s.magk1, s.magk2);
}

}  // namespace kv2
