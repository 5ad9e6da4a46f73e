// Least-squares straight line through sample points, evaluated at one time.
#pragma once

namespace kv2 {

// Fits y = a*t + b through the points lo .. hi of t[] and y[] and returns its
// value at t0; *sd (when not null) gets the rms residual. Fewer than two
// points give y[lo]; points all at one time give their mean (sd 0 in both).
double fitLine(const double* t, const double* y, int lo, int hi, double t0, double* sd);

}  // namespace kv2
