/*
 * Computes a trail's angular velocity from its objects' fitted sky positions. First it takes the
 * speeds between neighbouring objects. Then, for each object, it fits a least-squares line through
 * a window of those speeds and evaluates it at that object's time, keeping the values at the
 * indexes avIndexes picks. The speeds and times go through the run's fitT/fitY arrays.
 */
#include "analysis/angular_velocity.h"

#include <algorithm>

#include "analysis/line_fit.h"
#include "analysis/sky_vector.h"

namespace kv2 {

AvIndexes avIndexes(int n, const StepConstants& k) {
  AvIndexes ix;
  // Example for n = 20 interlaced (avIndexMax 30, av1Index 4): H = min(9, 30) = 9, H1 = 4, E =
  // int(13.4) = 13 and S = 3.
  ix.H = std::min((n - 1) / 2, k.avIndexMax);
  ix.H1 = n - 2 < k.av1Index ? n / 2 : k.av1Index;
  ix.E = static_cast<int>(n * 6.7 / 10);
  // Short trails put S one before E; for example, n = 4 gives E = int(2.68) = 2 and S = 1.
  ix.S = ix.E <= 3 ? ix.E - 1 : 3;
  return ix;
}

AngularVelocity measureAngularVelocity(AnalysisRun& run, const Trail& t, FILE* log) {
  AngularVelocity r;
  const int n = t.len;
  const AvIndexes ix = avIndexes(n, run.k);
  double* T = run.fitT.data();
  double* Y = run.fitY.data();
  auto obj = [&](int j) -> const FieldObject& { return run.objects[t.objects[j]]; };

  if (log) std::fprintf(log, "   Angular Velocity  (Average pole correction)\n");
  for (int i = 0; i + 1 < n; ++i) {
    int a = i, b = i + 1;
    // Two objects of one step have no time between them: span a neighbour.
    if (obj(a).fno == obj(b).fno) {
      if (i > 0)
        a = i - 1;
      else if (n > 2)
        b = 2;
    }
    const FieldObject& oa = obj(a);
    const FieldObject& ob = obj(b);
    const int df = ob.fno - oa.fno;
    // The angle between the two positions, times rate over the step difference, gives degrees per
    // second.
    Y[i] = df != 0 ? angleBetween(oa.raFit, oa.decFit, ob.raFit, ob.decFit) * run.rate / df : 0;
    T[i] = (oa.fno + ob.fno) / 2.0 / run.rate;
    if (log)
      std::fprintf(log,
                   i == ix.H ? "  *fno=%4d-%4d time=%.3f ra=%8.4f dec=%8.4f av=%8.2f *\n"
                             : "   fno=%4d-%4d time=%.3f ra=%8.4f dec=%8.4f av=%8.2f\n",
                   oa.fno, ob.fno, T[i], oa.raFit, oa.decFit, Y[i]);
  }

  if (log) std::fprintf(log, "   Angular Velocity (Minmum square Method)\n");
  for (int k = 0; k + 1 < n; ++k) {
    // The window reaches up to 10 speeds either side. When n > 3 it starts at 1 for the early
    // points, skipping speed 0, and when n >= 5 it stops before the last speed.
    const int lo = k <= 10 ? (n > 3 ? 1 : 0) : k - 10;
    const int hi = n < 5 ? std::min(k + 10, n - 2) : std::min(k + 10, n - 3);
    const double tk = obj(k).fno / run.rate;
    double sd = 0;
    const double v = fitLine(T, Y, lo, hi, tk, &sd);
    if (k == ix.H) r.av = v;
    if (k == ix.H1) r.av1 = v;
    if (k == ix.S) {
      r.avs = v;
      r.ras = obj(k).raFit;
      r.dcs = obj(k).decFit;
      r.tS = tk;
    }
    if (k == ix.E) {
      r.ave = v;
      r.rae = obj(k).raFit;
      r.dce = obj(k).decFit;
      r.tE = tk;
    }
    if (log)
      std::fprintf(log,
                   k == ix.H ? "  *fno=%4d time=%.3f av=%8.2f (n=%d sd=%.3f) *\n"
                             : "   fno=%4d time=%.3f av=%8.2f (n=%d sd=%.3f)\n",
                   obj(k).fno, tk, v, hi - lo + 1, sd);
  }
  r.Tse = r.tE - r.tS;
  // The checks are written as negated ranges, so a NaN fit also becomes 0.
  if (!(r.av >= 0 && r.av <= 180)) r.av = 0;
  if (!(r.av1 >= 0 && r.av1 <= 180)) r.av1 = 0;
  return r;
}

}  // namespace kv2
