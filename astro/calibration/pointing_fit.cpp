/*
 * Fits a camera profile to measured star positions by Levenberg-Marquardt on pixel residuals.
 * freedomForPoints picks which profile fields may move from how many points there are and how many
 * lie away from the centre. fitProfileModel takes forward-difference Jacobians through
 * projectToPixel and solves damped, weighted normal equations. A step is kept only if the profile
 * passes sane and the weighted cost drops. The profile and its radial table are changed in place,
 * so the table is rebuilt whenever a lens term moves, before residuals are taken again.
 */
#include "astro/calibration/pointing_fit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace kv2 {
namespace {

// Upper bound on outer iterations; each iteration makes up to 12 damped tries.
constexpr int kMaxIterations = 60;
using Matrix = std::array<std::array<double, kFitParameterCount>, kFitParameterCount>;
using Vector = std::array<double, kFitParameterCount>;

// Maps a fit parameter to the profile field it moves; the return after the switch serves only
// values outside the enum.
float* parameter(CameraProfile& p, FitParameter which) {
  switch (which) {
    case FitParameter::Azimuth:
      return &p.p_az;
    case FitParameter::Elevation:
      return &p.p_ev;
    case FitParameter::Rotation:
      return &p.p_rot;
    case FitParameter::FieldOfView:
      return &p.p_vx;
    case FitParameter::K2:
      return &p.p_k2;
    case FitParameter::K3:
      return &p.p_k3;
    case FitParameter::K4:
      return &p.p_k4;
    case FitParameter::CentreX:
      return &p.p_dx;
    case FitParameter::CentreY:
      return &p.p_dy;
    case FitParameter::Aspect:
      return &p.p_yx;
  }
  return &p.p_az;
}

// The step of the numerical derivative: small against what one pixel
// needs, large against the float's resolution.
double derivativeStep(FitParameter which) {
  switch (which) {
    case FitParameter::K2:
    case FitParameter::K3:
    case FitParameter::K4:
      return 1e-4;
    case FitParameter::CentreX:
    case FitParameter::CentreY:
      return 1e-2;
    case FitParameter::Aspect:
      return 1e-5;
    default:
      return 1e-3;
  }
}

// Only these three terms feed the radial table, so only they force rebuildLens.
bool movesLens(FitParameter which) {
  return which == FitParameter::K2 || which == FitParameter::K3 || which == FitParameter::K4;
}

// Pixel residuals (projected minus measured), x and y of each point.
void residuals(const AdjustTarget& t, std::vector<double>* r) {
  const auto& points = *t.points;
  r->resize(points.size() * 2);
  for (size_t i = 0; i < points.size(); ++i) {
    double x = 0, y = 0;
    projectToPixel(*t.profile, t.cx, t.cy, t.lens, points[i].az, points[i].ev, &x, &y);
    (*r)[2 * i] = x - points[i].x;
    (*r)[2 * i + 1] = y - points[i].y;
  }
}

// Points farther off than this count less (Huber's weights): a chance pair
// of a noise blob and a faint star must not pull the lens.
constexpr double kRobustPixels = 1.0;

// The weight of each point for residuals r (x and y of each point).
void robustWeights(const std::vector<double>& r, std::vector<double>* w) {
  // The weight is 1 within a pixel and 1/d beyond: a point 4 pixels off gets 0.25, so its weighted
  // cost is 0.25·16=4, growing with d rather than d².
  w->resize(r.size() / 2);
  for (size_t i = 0; i < w->size(); ++i) {
    const double d = std::hypot(r[2 * i], r[2 * i + 1]);
    (*w)[i] = d <= kRobustPixels ? 1.0 : kRobustPixels / d;
  }
}

double sumSquares(const std::vector<double>& r, const std::vector<double>& w) {
  double s = 0;
  // Both the x and the y residual of point i use the weight w[i/2].
  for (size_t i = 0; i < r.size(); ++i) s += w[i / 2] * r[i] * r[i];
  return s;
}

// Whether the distorted radius grows with the undistorted one over the
// whole image and a margin beyond: a lens that folds over maps two sky
// directions onto one pixel.
bool lensUnfolded(const CameraProfile& p, const RadialTable& table, int cx, int cy) {
  // Half the image diagonal; eMax reaches 1.5 times that distance, expressed in units of table.R.
  const double corner = 0.5 * std::hypot(cx, cy);
  const double eMax = 1.5 * corner / table.R;
  for (int i = 0; i <= 60; ++i) {
    const double e = eMax * i / 60;
    // This is the derivative of k1·e + k2·e² + k3·e³ + k4·e⁴, sampled at 61 points. It must stay
    // above 0.05, not merely positive, and a NaN fails the negated test.
    const double slope = table.k1 + e * (2 * p.p_k2 + e * (3 * p.p_k3 + e * 4 * p.p_k4));
    if (!(slope > 0.05)) return false;
  }
  return true;
}

bool sane(const AdjustTarget& t) {
  const CameraProfile& p = *t.profile;
  // Accepts a profile only with a field of view in (0.1, 360), elevation up to about 90, aspect in
  // (0.8, 1.25), an axis offset under a quarter of the image size, and an unfolded lens.
  return p.p_vx > 0.1f && p.p_vx < 360.0f && p.p_ev <= 89.9999f && p.p_yx > 0.8f &&
         p.p_yx < 1.25f && std::fabs(p.p_dx) < 0.25f * t.cx && std::fabs(p.p_dy) < 0.25f * t.cy &&
         lensUnfolded(p, t.lens->radial, t.cx, t.cy);
}

void rebuildLens(const AdjustTarget& t) { buildRadialTable(*t.profile, t.cx, &t.lens->radial); }

// Solves the n x n system a x = b by Gaussian elimination with pivoting.
bool solve(Matrix a, Vector b, int n, Vector* x) {
  for (int c = 0; c < n; ++c) {
    int pivot = c;
    for (int r = c + 1; r < n; ++r)
      if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
    // A pivot at or near zero, or NaN through the negated test, means a singular system, and the
    // caller abandons the step.
    if (!(std::fabs(a[pivot][c]) > 1e-300)) return false;
    std::swap(a[c], a[pivot]);
    std::swap(b[c], b[pivot]);
    for (int r = c + 1; r < n; ++r) {
      const double f = a[r][c] / a[c][c];
      for (int k = c; k < n; ++k) a[r][k] -= f * a[c][k];
      b[r] -= f * b[c];
    }
  }
  // Back substitution fills x from the last row up, each row using the values already found below
  // it.
  for (int c = n - 1; c >= 0; --c) {
    double s = b[c];
    for (int k = c + 1; k < n; ++k) s -= a[c][k] * (*x)[k];
    (*x)[c] = s / a[c][c];
  }
  return true;
}

}  // namespace

int FitFreedom::count() const {
  return static_cast<int>(std::count(free, free + kFitParameterCount, true));
}

FitFreedom freedomForPoints(const CameraProfile& p, const std::vector<FitPoint>& points, int cx,
                            int cy) {
  FitFreedom f;
  const int count = static_cast<int>(points.size());
  // With fewer than two points nothing is freed, and fitProfileModel changes only the azimuth
  // wrap.
  if (count < 2) return f;
  // The lens shows only away from the centre: points near it alone would
  // let the lens terms run off where no star holds them.
  const double outerRadius = kOuterSpread * 0.5 * std::hypot(cx, cy);
  int outer = 0;
  for (const FitPoint& point : points)
    outer += std::hypot(point.x - 0.5 * cx, point.y - 0.5 * cy) > outerRadius;
  f.set(FitParameter::Azimuth);
  f.set(FitParameter::Elevation);
  f.set(FitParameter::Rotation);
  f.set(FitParameter::FieldOfView, count >= kFieldOfViewLinks && p.p_vxON);
  const bool lens = count >= kLensLinks && outer >= kLensOuterLinks;
  f.set(FitParameter::K2, lens && p.p_k2ON);
  f.set(FitParameter::K3, lens && p.p_k3ON);
  const bool centre = count >= kCentreLinks && outer >= kCentreOuterLinks;
  f.set(FitParameter::CentreX, centre && p.p_dxON);
  f.set(FitParameter::CentreY, centre && p.p_dyON);
  f.set(FitParameter::Aspect, centre && p.p_yxON);
  // k4 needs 80 points, with twice kCentreOuterLinks (20) of them outer.
  f.set(FitParameter::K4,
        count >= kHighOrderLensLinks && outer >= kCentreOuterLinks * 2 && p.p_k4ON);
  return f;
}

PointingFitResult fitProfileModel(const AdjustTarget& target, const FitFreedom& freedom) {
  PointingFitResult result;
  CameraProfile& p = *target.profile;
  const size_t count = target.points ? target.points->size() : 0;
  if (count == 0) return result;
  std::vector<FitParameter> free;
  for (int i = 0; i < kFitParameterCount; ++i)
    if (freedom.free[i]) free.push_back(static_cast<FitParameter>(i));
  const int n = static_cast<int>(free.size());
  // The radial table follows the lens terms only when they move.
  const bool lensFree = std::any_of(free.begin(), free.end(), movesLens);
  std::vector<double> r, moved, w;
  residuals(target, &r);
  // Needs more residuals (two per point) than free parameters: 3 points allow at most 5 free
  // parameters.
  if (count >= 2 && static_cast<int>(2 * count) > n && n > 0) {
    std::vector<std::vector<double>> jac(n);
    double lambda = 1e-3;
    for (int it = 0; it < kMaxIterations; ++it) {
      result.iterations = it + 1;
      // Weights are recomputed from the current residuals at the start of each iteration and kept
      // for all its tries, so the costs within one iteration are compared under the same weights.
      robustWeights(r, &w);
      double cost = sumSquares(r, w);
      for (int k = 0; k < n; ++k) {
        float* v = parameter(p, free[k]);
        const float kept = *v;
        *v = static_cast<float>(kept + derivativeStep(free[k]));
        // h is the step the float actually took, not the one requested, so rounding of large
        // values does not skew the derivative.
        const double h = static_cast<double>(*v) - kept;
        if (movesLens(free[k])) rebuildLens(target);
        residuals(target, &jac[k]);
        *v = kept;
        if (movesLens(free[k])) rebuildLens(target);
        for (size_t i = 0; i < jac[k].size(); ++i) jac[k][i] = (jac[k][i] - r[i]) / h;
      }
      Matrix a{};
      Vector g{};
      for (int j = 0; j < n; ++j) {
        for (int k = 0; k <= j; ++k) {
          double s = 0;
          for (size_t i = 0; i < r.size(); ++i) s += w[i / 2] * jac[j][i] * jac[k][i];
          // a = JᵀWJ is symmetric and filled from the lower triangle; g = -JᵀWr is the right-hand
          // side of the step.
          a[j][k] = a[k][j] = s;
        }
        double s = 0;
        for (size_t i = 0; i < r.size(); ++i) s += w[i / 2] * jac[j][i] * r[i];
        g[j] = -s;
      }
      bool improved = false;
      for (int tries = 0; tries < 12 && !improved; ++tries) {
        Matrix damped = a;
        // Marquardt damping scales the diagonal by 1 + lambda. lambda grows tenfold after each
        // rejected try and shrinks tenfold, down to 1e-9, after an accepted one.
        for (int j = 0; j < n; ++j) damped[j][j] *= 1 + lambda;
        Vector delta{};
        if (!solve(damped, g, n, &delta)) break;
        float kept[kFitParameterCount];
        for (int k = 0; k < n; ++k) {
          kept[k] = *parameter(p, free[k]);
          *parameter(p, free[k]) = static_cast<float>(kept[k] + delta[k]);
        }
        if (lensFree) rebuildLens(target);
        const bool ok = sane(target);
        if (ok) residuals(target, &moved);
        // A profile that fails sane gets a cost above the current one, so its step is undone like
        // any worse step.
        const double movedCost = ok ? sumSquares(moved, w) : cost * 2 + 1;
        if (movedCost < cost) {
          const double gain = cost - movedCost;
          r.swap(moved);
          cost = movedCost;
          lambda = std::max(lambda / 10, 1e-9);
          improved = true;
          // A gain below 1e-10 relative to the cost ends the fit by pushing the counter past the
          // last iteration.
          if (gain < 1e-10 * (1 + cost)) it = kMaxIterations;
        } else {
          for (int k = 0; k < n; ++k) *parameter(p, free[k]) = kept[k];
          if (lensFree) rebuildLens(target);
          lambda *= 10;
        }
      }
      // Twelve rejected tries or a singular system end the fit with the last accepted profile.
      if (!improved) break;
    }
  }
  while (p.p_az < 0) p.p_az += 360;
  while (p.p_az >= 360) p.p_az -= 360;
  result.meanPixelError = meanPixelError(target);
  return result;
}

PointingFitResult fitPointing(const AdjustTarget& target, bool freeFieldOfView) {
  FitFreedom f;
  f.set(FitParameter::Azimuth);
  f.set(FitParameter::Elevation);
  f.set(FitParameter::Rotation);
  const size_t count = target.points ? target.points->size() : 0;
  // The field of view is freed only with three or more points; with two points only the three
  // pointing angles move, against four residuals.
  f.set(FitParameter::FieldOfView, freeFieldOfView && count >= 3);
  // Under two points an empty freedom is passed, so only the azimuth wrap and the mean error are
  // done.
  if (count < 2) return fitProfileModel(target, FitFreedom{});
  return fitProfileModel(target, f);
}

}  // namespace kv2
