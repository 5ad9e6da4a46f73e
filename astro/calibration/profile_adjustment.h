// The profile adjustment: a coordinate descent with decreasing steps that
// moves the pointing, rotation, scale, pixel aspect, lens distortion and axis
// offset of the camera profile until the catalogue stars of the fit points,
// projected through it, fall on their measured pixels.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "astro/calibration/calibration_state.h"
#include "astro/lens_model.h"
#include "core/storage/camera_profile.h"

namespace kv2 {

// What a descent works on: the profile it changes (with its lens tables,
// rebuilt when a distortion coefficient moves), the image size and the points.
struct AdjustTarget {
  CameraProfile* profile = nullptr;
  LensTables* lens = nullptr;
  int cx = 0, cy = 0;
  const std::vector<FitPoint>* points = nullptr;
};

// Mean pixel distance between each point's measured pixel and its star's
// projection (a star beyond 0.8 x p_vx from the axis projects to (0, 0)).
double meanPixelError(const AdjustTarget& target);

// Steps p by s forward while the error falls (at most 50 steps, the 50th
// taken back), then backward the same way with the last step taken back,
// and repeats with s / 10 while s > tolerance. Returns the steps kept.
int descendAngle(const AdjustTarget& target, float* p, double firstStep, double tolerance);
// The same on a distortion coefficient, the radial table following it.
int descendDistortion(const AdjustTarget& target, float* k, double firstStep, double tolerance);
// The same on an axis offset (p_dx or p_dy), with the pointing (p_az, p_ev,
// p_rot) descended after each step size.
int descendCentre(const AdjustTarget& target, float* offset, double firstStep,
                  double centreTolerance, double angleTolerance);

// The passes of "adj pos all" on the target: one point moves p_az and p_ev,
// two also p_rot; from three on, passes over every parameter whose ON flag
// is set until the error changes by no more than p_ddpix, 500 passes or
// stop. progress(pass, change) is called after each pass. p_az ends in 0..360.
// Returns the number of passes.
int runAdjustment(const AdjustTarget& target, const std::atomic<int>* stop,
                  const std::function<void(int, double)>& progress);

// The quick pointing fit ("pos 3"): p_az and p_ev with one point, p_rot too
// with more.
void runPointing(const AdjustTarget& target);

}  // namespace kv2
