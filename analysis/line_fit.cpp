/*
 * Fits an ordinary least-squares line through a contiguous range of samples, evaluates it at one
 * time and can also return the rms residual.
 */
#include "analysis/line_fit.h"

#include <cmath>

namespace kv2 {

double fitLine(const double* t, const double* y, int lo, int hi, double t0, double* sd) {
  const int n = hi - lo + 1;
  if (sd) *sd = 0;
  if (n < 2) return y[lo];
  double St = 0, Sy = 0, Stt = 0, Sty = 0;
  for (int i = lo; i <= hi; ++i) {
    St += t[i];
    Sy += y[i];
    Stt += t[i] * t[i];
    Sty += t[i] * y[i];
  }
  // D is n² times the variance of the times, so when it is below 1e-6 the times coincide, the
  // slope is undefined and the mean is returned.
  const double D = n * Stt - St * St;
  if (D < 1e-6) return Sy / n;
  const double a = (n * Sty - St * Sy) / D;
  const double b = (Stt * Sy - Sty * St) / D;
  if (sd) {
    double r2 = 0;
    for (int i = lo; i <= hi; ++i) {
      const double r = y[i] - a * t[i] - b;
      r2 += r * r;
    }
    *sd = std::sqrt(r2 / n);
  }
  return a * t0 + b;
}

}  // namespace kv2
