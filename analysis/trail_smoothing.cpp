#include "analysis/trail_smoothing.h"

#include <algorithm>
#include <cmath>

#include "analysis/line_fit.h"
#include "analysis/sky_vector.h"
#include "astro/spherical.h"

namespace kv2 {

void smoothingWindow(int i, int n, int* lo, int* hi) {
  *lo = std::max(1, std::min(n - 3, i - 2));
  *hi = std::min(*lo + 4, n - 2);
}

void smoothTrail(AnalysisRun& run, const Trail& t, const GreatCircleFit& fit, FILE* log) {
  const int n = t.len;
  if (n < 7) return;
  double* T = run.fitT.data();
  double* Y = run.fitY.data();
  auto obj = [&](int j) -> FieldObject& { return run.objects[t.objects[j]]; };
  for (int j = 0; j < n; ++j) T[j] = obj(j).fno / run.rate;
  if (fit.raMajor) {
    if (log) std::fprintf(log, "   .... ra is major move\n");
    // Across right ascension 0 the values below 180 continue above 360.
    const bool crossesZero = std::fabs(obj(0).ra - obj(n - 1).ra) > 180;
    for (int j = 0; j < n; ++j) Y[j] = obj(j).ra + (crossesZero && obj(j).ra < 180 ? 360 : 0);
    for (int i = 0; i < n; ++i) {
      int lo, hi;
      smoothingWindow(i, n, &lo, &hi);
      FieldObject& o = obj(i);
      const double ra = wrap360(fitLine(T, Y, lo, hi, T[i], nullptr));
      const double a = ra * kDegToRad;
      const double num = -(fit.pole.x * std::cos(a) + fit.pole.y * std::sin(a));
      // A circle through the celestial poles has no single point at this
      // right ascension; the projection stays.
      if (fit.pole.z == 0) continue;
      o.raFit = ra;
      o.decFit = std::atan(num / fit.pole.z) * kRadToDeg;
    }
  } else {
    if (log) std::fprintf(log, "   .... dec is major move\n");
    for (int j = 0; j < n; ++j) Y[j] = obj(j).dec;
    for (int i = 0; i < n; ++i) {
      int lo, hi;
      smoothingWindow(i, n, &lo, &hi);
      FieldObject& o = obj(i);
      o.decFit = fitLine(T, Y, lo, hi, T[i], nullptr);
      // The circle's right ascension at that declination, the crossing nearer
      // to the object.
      o.raFit = nearerHorizonCrossing(fit.raP, fit.dcP, o.decFit, o.ra);
    }
  }
}

}  // namespace kv2
