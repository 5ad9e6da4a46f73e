/*
 * Turns light sums into magnitudes with a line m = k·log10(L) + c held in the calibration state.
 * deriveLine builds the line from the two calibration points in the settings. measureAperture
 * fills each star link's background-corrected light sum through the disc and ring offsets from
 * buildAperture. fitPhotometry fits the line to the links by least squares, writes it back as
 * calibration points and calls deriveLine again, so the points and the line stay in step.
 * autoDisplayLimit sets the display magnitude limit from the field of view.
 */
#include "astro/calibration/photometric_fit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "astro/calibration/mask_layer.h"
#include "core/storage/cell_table.h"
#include "core/storage/table_schemas.h"
#include "platform/ui_hooks.h"

namespace kv2 {

void deriveLine(Settings& s, PhotometricLine* line, std::string* label) {
  // This branch also writes the default levels back into the settings, so the caller's calibration
  // points change, not just the line.
  if (s.maxl < 1 || s.minl < 1) {
    s.minl = 1;
    s.maxl = 255;
    line->k = -2.5;
    line->c = 6.1;
  } else {
    // Slope through the two points: with maxm=1, minm=6, maxl=100 and minl=1,
    // k=(1-6)/log10(100)=-2.5 and c=1-(-2.5)·2=6.
    double k = (s.maxm - s.minm) / std::log10(static_cast<double>(s.maxl) / s.minl);
    // Equal levels give no slope: take the bound.
    if (!std::isfinite(k)) k = s.magk1;
    // magk1 acts as the upper bound and magk2 as the lower; because max is applied last, magk2
    // wins if the two bounds cross.
    k = std::min(k, static_cast<double>(s.magk1));
    k = std::max(k, static_cast<double>(s.magk2));
    line->k = k;
    line->c = s.maxm - k * std::log10(static_cast<double>(s.maxl));
  }
  if (label) {
    char text[64];
    std::snprintf(text, sizeof text, "m=%.2f*log(L)+%.2f", line->k, line->c);
    *label = text;
  }
}

void deriveLine(CalibrationLayerState& state) {
  deriveLine(state.settings, &state.calibration.line, &state.calibration.lineLabel);
}

double magnitudeOf(const PhotometricLine& line, double L) {
  // Light sums under 1 map to c, the magnitude at L=1, so no log of zero or of a negative number
  // is taken.
  return L < 1.0 ? line.c : line.k * std::log10(L) + line.c;
}

void buildAperture(int radius, ApertureOffsets* a) {
  a->radius = radius;
  a->discX.clear();
  a->discY.clear();
  a->ringX.clear();
  a->ringY.clear();
  // Offsets come from a 41x41 window, so any disc or ring reaching beyond 20 pixels is cut off
  // there.
  for (int j = -20; j <= 20; ++j) {
    for (int i = -20; i <= 20; ++i) {
      const double d = std::sqrt(static_cast<double>(i * i + j * j));
      // With radius 3, the offset (2,2) at 2.83 falls in the disc, while (3,0) at exactly 3 falls
      // in the ring, which ends below 4.47.
      if (d < radius) {
        if (static_cast<int>(a->discX.size()) < ApertureOffsets::kMaxDisc) {
          a->discX.push_back(i);
          a->discY.push_back(j);
        }
      } else if (d < 1.49 * radius) {
        if (static_cast<int>(a->ringX.size()) < ApertureOffsets::kMaxRing) {
          a->ringX.push_back(i);
          a->ringY.push_back(j);
        }
      }
    }
  }
}

void measureAperture(CalibrationLayerState& state, StarLink* link) {
  ApertureOffsets& a = state.calibration.aperture;
  // The offsets are cached in the state and rebuilt only when the radius setting differs from the
  // one they were built for.
  if (a.radius != state.settings.magr) buildAperture(state.settings.magr, &a);
  const FrameImage& layer = state.maskLayer;
  const int w = layerWidth(layer), h = layerHeight(layer);
  // All outputs are reset first, so a link measured on an empty or short layer ends with zeros.
  link->peak = 0;
  link->ringPixels = 0;
  link->background = 0;
  link->discPixels = 0;
  link->lsum = 0;
  link->saturated = 0;
  link->lgL = 0;
  if (w <= 0 || h <= 0 || layer.pixels.size() < static_cast<size_t>(w) * h * 3) return;
  // Rounds the fractional position to the nearest pixel and reports false off the image, so
  // apertures at the border use only the pixels inside.
  auto grey = [&](double fx, double fy, int* g) {
    const double px = std::floor(fx + 0.5), py = std::floor(fy + 0.5);
    if (!(px >= 0 && py >= 0 && px < w && py < h)) return false;
    *g = layer.pixels[3 * (static_cast<size_t>(py) * w + static_cast<size_t>(px)) + kMaskGreyByte];
    return true;
  };
  double ring = 0;
  int g;
  for (size_t k = 0; k < a.ringX.size(); ++k) {
    if (!grey(link->x + a.ringX[k], link->y + a.ringY[k], &g)) continue;
    ring += g;
    ++link->ringPixels;
  }
  // The background is the ring's mean grey; it stays 0 when no ring pixel falls on the image.
  if (link->ringPixels > 0) link->background = ring / link->ringPixels;
  for (size_t k = 0; k < a.discX.size(); ++k) {
    if (!grey(link->x + a.discX[k], link->y + a.discY[k], &g)) continue;
    ++link->discPixels;
    // Each disc pixel adds its grey above the background, which can be negative, so lsum can fall
    // below zero.
    link->lsum += g - link->background;
    if (g >= state.settings.maxl) ++link->saturated;
    link->peak = std::max(link->peak, g);
  }
  // lgL is 0 for light sums at or below 1, the same floor that magnitudeOf uses.
  link->lgL = link->lsum > 1.0 ? std::log10(link->lsum) : 0.0;
}

double effectiveMagnitude(const CalibrationLayerState& state, int star) {
  return state.starCatalogue.mag[star] + state.settings.bvf * state.starCatalogue.bv[star];
}

PhotometricFit fitPhotometry(CalibrationLayerState& state) {
  PhotometricFit fit;
  CalibrationState& cal = state.calibration;
  Settings& s = state.settings;
  if (cal.links.empty() || s.m_mode == 3) return fit;
  double Sm = 0, Sx = 0, Sxx = 0, Sxm = 0;
  for (const StarLink& l : cal.links) {
    // Links without a valid catalogue star, or whose star is fainter than minm, are skipped here
    // and again in the residual pass, so both passes cover the same links.
    if (l.star < 0 || l.star >= state.starCatalogue.count()) continue;
    const double m = effectiveMagnitude(state, l.star);
    if (m > s.minm) continue;
    ++fit.n;
    Sm += m;
    Sx += l.lgL;
    Sxx += l.lgL * l.lgL;
    Sxm += m * l.lgL;
  }
  const double n = fit.n;
  char text[128];
  if (fit.n == 0) {
    std::snprintf(text, sizeof text, "n=%d m=%.2f*log(L)+%.2f (not calculated)", fit.n, cal.line.k,
                  cal.line.c);
    cal.lineLabel = text;
    return fit;
  }
  // These are the normal equations for m = k·x + c with x = lgL. Numerator and denominator both
  // carry flipped signs, so k and c equal the usual least-squares formulas.
  const double D = Sx * Sx - n * Sxx;
  double k, c;
  // With fewer than six links or nearly equal lgL values, the mid slope between the bounds is
  // used. A clamped slope recomputes c so the line still passes through the mean point (mean lgL,
  // mean m).
  if (fit.n >= 6 && std::fabs(D) > 0.000001) {
    k = (Sm * Sx - n * Sxm) / D;
    c = (Sxm * Sx - Sm * Sxx) / D;
    if (k > s.magk1) {
      k = s.magk1;
      c = Sm / n - k * Sx / n;
    }
    if (k < s.magk2) {
      k = s.magk2;
      c = Sm / n - k * Sx / n;
    }
  } else {
    k = (s.magk1 + s.magk2) / 2.0;
    c = Sm / n - k * Sx / n;
  }
  // Residuals against the line in force before this fit.
  double sumD = 0, sumD2 = 0;
  for (const StarLink& l : cal.links) {
    if (l.star < 0 || l.star >= state.starCatalogue.count()) continue;
    const double m = effectiveMagnitude(state, l.star);
    if (m > s.minm) continue;
    // The previous line is evaluated at the light sum itself. meanError and sd come from these
    // absolute differences, so sd is their root mean square.
    const double d = std::fabs(magnitudeOf(cal.line, l.lsum) - m);
    fit.dmax = std::max(fit.dmax, d);
    sumD += d;
    sumD2 += d * d;
  }
  fit.meanError = sumD / n;
  fit.sd = std::sqrt(sumD2 / n);
  fit.fitted = true;
  fit.k = k;
  fit.c = c;
  if (state.clips && state.currentClip >= 0 && state.currentClip < state.clips->lineCount())
    state.clips->SetFloat(state.currentClip, ClipCol::errm, static_cast<float>(fit.meanError));
  // The new line as calibration points.
  s.maxm = static_cast<float>(k * std::log10(static_cast<double>(s.maxl)) + c);
  s.minm = static_cast<float>(std::min(static_cast<double>(s.minm), c));
  // A flat line (bounds that allow k = 0) has no level for m_L: keep it.
  const double level = k != 0 ? std::pow(10.0, (s.minm - c) / k) : -1;
  if (level >= 0 && level < 2147483647.0) s.minl = static_cast<int32_t>(level);
  // The state's line is rebuilt from the truncated points and the slope bounds, so it can differ
  // slightly from fit.k and fit.c.
  deriveLine(state);
  std::snprintf(text, sizeof text, "n%d,m=%.2f*lgL+%.2f,sd=%.2f,dmax%.2f", fit.n, k, c, fit.sd,
                fit.dmax);
  cal.lineLabel = text;
  uiHooks().refreshPage(PageId::ProfileAnalyze);
  uiHooks().refreshPage(PageId::View);
  return fit;
}

void autoDisplayLimit(CalibrationLayerState& state) {
  // p_vx is in degrees; p_vx 90 gives half = 45° and a denominator of 1 - cos 45° ≈ 0.293.
  const double half = state.settings.profile.p_vx / 2.0 * M_PI / 180.0;
  const double denominator = 1.0 - std::cos(half);
  if (!(denominator > 0)) return;  // no field of view: leave the limit
  state.settings.dispmag = static_cast<float>((std::log10(500.0 / denominator) - 0.9) / 0.47);
  uiHooks().refreshPage(PageId::MaskEditor);
}

}  // namespace kv2

namespace kv2 {
PhotometricLine photometricLineOf(const Settings& settings) {
  // deriveLine may rewrite the levels of the settings it gets, so it works on a copy and the
  // caller's settings stay as given.
  Settings copy = settings;
  PhotometricLine line;
  deriveLine(copy, &line, nullptr);
  return line;
}
}  // namespace kv2
