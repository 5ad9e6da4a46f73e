// A least-squares fit of the pointing (p_az, p_ev, p_rot) and, when asked,
// the field of view (p_vx) to fit points: damped Gauss-Newton steps on the
// pixel residuals. It converges in a handful of iterations from a start some
// degrees off, where the coordinate descent of "adj pos all" needs many
// passes; calibration runs it between relinking rounds.
#pragma once

#include "astro/calibration/profile_adjustment.h"

namespace kv2 {

struct PointingFitResult {
  int iterations = 0;
  double meanPixelError = -1;  // after the fit; -1 without points
};

// Changes target.profile in place; p_az ends in 0..360. Needs at least two
// points (three with the field of view free); fewer leave the profile alone.
PointingFitResult fitPointing(const AdjustTarget& target, bool freeFieldOfView);

}  // namespace kv2
