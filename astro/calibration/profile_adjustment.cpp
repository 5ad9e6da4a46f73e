/*
 * Fits the camera profile to the fit points by coordinate descent: one parameter at a time is
 * stepped while the mean pixel error between projected catalogue stars and measured pixels keeps
 * falling, then the step shrinks tenfold. descendOneSize walks one step size both ways, descend
 * chains the sizes, and the public descents wrap it. descendDistortion rebuilds the radial table
 * after each move so the error sees the new coefficient. runAdjustment picks the parameters by
 * point count and repeats passes over them until the error settles.
 */
#include "astro/calibration/profile_adjustment.h"

#include <cmath>

#include "core/storage/messages.h"

namespace kv2 {
namespace {

constexpr int kMaxStepsPerPhase = 50;
constexpr int kMaxPasses = 500;
// Ceiling applied to p_ev after its descent in each pass of runAdjustment.
constexpr float kHighestAxis = 89.9999f;

// One step size of a descent: forward up to 50 steps while the error falls,
// then backward the same way; a rejected step and the 50th kept step of a
// phase are taken back. e is the error of the current value on entry and on
// return. Returns the steps kept.
int descendOneSize(const AdjustTarget& t, float* p, double s, double* e,
                   const std::function<void()>& changed) {
  int kept = 0;
  for (int sign : {1, -1}) {
    for (int i = 0; i < kMaxStepsPerPhase; ++i) {
      const float before = *p;
      const double eBefore = *e;
      *p = static_cast<float>(*p + sign * s);
      if (changed) changed();
      const double e2 = meanPixelError(t);
      // Written as a negated less-than, so an equal or NaN error also rejects the step.
      if (!(e2 < *e)) {
        *p = before;
        if (changed) changed();
        break;
      }
      *e = e2;
      ++kept;
      // The value moves at most 49 steps per direction. With s = 0.1 and the error falling on
      // every step, it ends 4.9 away, not 5.0.
      if (i == kMaxStepsPerPhase - 1) {
        *p = before;
        *e = eBefore;
        --kept;
        if (changed) changed();
      }
    }
  }
  return kept;
}

int descend(const AdjustTarget& t, float* p, double firstStep, double tolerance,
            const std::function<void()>& changed) {
  // Computed once: descendOneSize leaves e matching the current value, so it carries across step
  // sizes.
  double e = meanPixelError(t);
  int kept = 0;
  // Example: firstStep 0.1 with tolerance 0.0009 runs sizes 0.1, 0.01 and 0.001, then stops at
  // 0.0001.
  for (double s = firstStep; s > tolerance; s /= 10) kept += descendOneSize(t, p, s, &e, changed);
  return kept;
}

}  // namespace

double meanPixelError(const AdjustTarget& t) {
  const auto& points = *t.points;
  // With no points the error is 0, and no step can lower it, so descents never move anything.
  if (points.empty()) return 0;
  double sum = 0;
  for (const FitPoint& f : points) {
    double x, y;
    projectToPixel(*t.profile, t.cx, t.cy, t.lens, f.az, f.ev, &x, &y);
    sum += std::hypot(x - f.x, y - f.y);
  }
  return sum / points.size();
}

int descendAngle(const AdjustTarget& t, float* p, double firstStep, double tolerance) {
  return descend(t, p, firstStep, tolerance, {});
}

int descendDistortion(const AdjustTarget& t, float* k, double firstStep, double tolerance) {
  // Runs after every move and every take-back, so the table always follows the coefficient; a
  // failed rebuild ends the program.
  return descend(t, k, firstStep, tolerance, [&t] {
    if (!buildRadialTable(*t.profile, t.cx, &t.lens->radial))
      FatalError("%s", kRadialTableTooSmall);
  });
}

int descendCentre(const AdjustTarget& t, float* offset, double firstStep, double centreTolerance,
                  double angleTolerance) {
  int kept = 0;
  for (double s = firstStep; s > centreTolerance; s /= 10) {
    // Recomputed for each size because the pointing descents below change the error between sizes.
    double e = meanPixelError(t);
    kept += descendOneSize(t, offset, s, &e, {});
    descendAngle(t, &t.profile->p_az, 0.1, angleTolerance);
    descendAngle(t, &t.profile->p_ev, 0.1, angleTolerance);
    descendAngle(t, &t.profile->p_rot, 0.1, angleTolerance);
  }
  return kept;
}

int runAdjustment(const AdjustTarget& t, const std::atomic<int>* stop,
                  const std::function<void(int, double)>& progress) {
  CameraProfile& p = *t.profile;
  const double tol = p.p_ddpix * 0.09;
  // Example: p_ddpix 0.0001 gives tolCentre 0.1, so only the 1.0 step size runs; from p_ddpix
  // 0.001 up no centre step runs at all.
  const double tolCentre = p.p_ddpix * 1000.0;
  const size_t n = t.points->size();
  int passes = 0;
  // With no points, no branch runs and passes stays 0.
  if (n == 1) {
    descendAngle(t, &p.p_az, 0.1, tol);
    descendAngle(t, &p.p_ev, 0.1, tol);
  } else if (n == 2) {
    descendAngle(t, &p.p_az, 0.1, tol);
    descendAngle(t, &p.p_ev, 0.1, tol);
    descendAngle(t, &p.p_rot, 0.1, tol);
  } else if (n >= 3) {
    double e = meanPixelError(t);
    double change = 1000;
    // change starts at 1000, so the first pass runs unless stop is set. Stop is read only between
    // passes. r stays below 500, so there are at most 499 passes.
    for (int r = 1; !(stop && *stop) && change > p.p_ddpix && r < kMaxPasses; ++r) {
      descendAngle(t, &p.p_ev, 0.1, tol);
      if (p.p_ev > kHighestAxis) p.p_ev = kHighestAxis;
      descendAngle(t, &p.p_az, 0.1, tol);
      descendAngle(t, &p.p_rot, 0.1, tol);
      if (p.p_vxON) descendAngle(t, &p.p_vx, 0.1, tol);
      if (p.p_yxON) descendAngle(t, &p.p_yx, 0.01, tol);
      if (p.p_k4ON) descendDistortion(t, &p.p_k4, 0.01, tol);
      if (p.p_k3ON) descendDistortion(t, &p.p_k3, 0.01, tol);
      if (p.p_k2ON) descendDistortion(t, &p.p_k2, 0.01, tol);
      if (p.p_dxON) descendCentre(t, &p.p_dx, 1.0, tolCentre, tol);
      if (p.p_dyON) descendCentre(t, &p.p_dy, 1.0, tolCentre, tol);
      const double e2 = meanPixelError(t);
      // The error change over the whole pass, not per parameter.
      change = std::fabs(e - e2);
      e = e2;
      passes = r;
      if (progress) progress(r, change);
    }
  }
  while (p.p_az < 0) p.p_az += 360.0f;
  while (p.p_az > 360) p.p_az -= 360.0f;
  return passes;
}

void runPointing(const AdjustTarget& t) {
  CameraProfile& p = *t.profile;
  const double tol = p.p_ddpix * 0.09;
  descendAngle(t, &p.p_az, 0.1, tol);
  descendAngle(t, &p.p_ev, 0.1, tol);
  // Zero points also take this branch, but with an error of 0 nothing moves.
  if (t.points->size() != 1) descendAngle(t, &p.p_rot, 0.1, tol);
}

}  // namespace kv2
