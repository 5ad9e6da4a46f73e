// A least-squares fit of the camera profile to fit points: damped
// Gauss-Newton (Levenberg-Marquardt) steps on the pixel residuals, over the
// parameters that the number of points supports. It converges in a handful
// of iterations from a start some degrees off, where the coordinate descent
// of "adj pos all" needs many passes; calibration runs it between relinking
// rounds.
#pragma once

#include <vector>

#include "astro/calibration/profile_adjustment.h"

namespace kv2 {

struct PointingFitResult {
  int iterations = 0;
  double meanPixelError = -1;  // after the fit; -1 without points
};

// The profile parameters a fit may move.
enum class FitParameter {
  Azimuth,
  Elevation,
  Rotation,
  FieldOfView,
  K2,
  K3,
  K4,
  CentreX,
  CentreY,
  Aspect
};
inline constexpr int kFitParameterCount = 10;

struct FitFreedom {
  bool free[kFitParameterCount] = {};
  bool has(FitParameter p) const { return free[static_cast<int>(p)]; }
  void set(FitParameter p, bool on = true) { free[static_cast<int>(p)] = on; }
  int count() const;
};

// Points from which each group of parameters is fitted: the pointing always
// (from two points), the field of view, then the lens terms k2 and k3, then
// the optical axis offset and pixel aspect, then k4; the lens terms and the
// axis also need points in the outer part of the image (beyond kOuterSpread
// of the half diagonal from the centre). Each also needs its ON flag in the
// profile, as "adj pos all" does.
inline constexpr int kFieldOfViewLinks = 12;
inline constexpr int kLensLinks = 16;
inline constexpr int kCentreLinks = 30;
inline constexpr int kHighOrderLensLinks = 80;
inline constexpr double kOuterSpread = 0.5;
inline constexpr int kLensOuterLinks = 6;
inline constexpr int kCentreOuterLinks = 10;

// The parameters that the fit points support for this profile.
FitFreedom freedomForPoints(const CameraProfile& profile, const std::vector<FitPoint>& points,
                            int cx, int cy);

// Changes target.profile (and its radial table) in place; p_az ends in
// 0..360. Needs at least two points and more points than free parameters;
// fewer leave the profile alone. Points more than a pixel off count less
// (Huber's weights, made again each iteration), so that a few chance pairs do
// not pull the fit. A step that makes the lens fold over inside the image,
// or leaves the field of view's range, is not taken.
PointingFitResult fitProfileModel(const AdjustTarget& target, const FitFreedom& freedom);

// The pointing (p_az, p_ev, p_rot) and, when asked, the field of view.
PointingFitResult fitPointing(const AdjustTarget& target, bool freeFieldOfView);

}  // namespace kv2
