#include "astro/calibration/pointing_fit.h"

#include <array>
#include <cmath>
#include <vector>

namespace kv2 {
namespace {

constexpr int kMaxParams = 4;
constexpr int kMaxIterations = 40;

float* parameter(CameraProfile& p, int i) {
  switch (i) {
    case 0:
      return &p.p_az;
    case 1:
      return &p.p_ev;
    case 2:
      return &p.p_rot;
    default:
      return &p.p_vx;
  }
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

double sumSquares(const std::vector<double>& r) {
  double s = 0;
  for (double v : r) s += v * v;
  return s;
}

// Solves the n x n system a x = b by Gaussian elimination with pivoting.
bool solve(std::array<std::array<double, kMaxParams>, kMaxParams> a,
           std::array<double, kMaxParams> b, int n, std::array<double, kMaxParams>* x) {
  for (int c = 0; c < n; ++c) {
    int pivot = c;
    for (int r = c + 1; r < n; ++r)
      if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
    if (!(std::fabs(a[pivot][c]) > 1e-300)) return false;
    std::swap(a[c], a[pivot]);
    std::swap(b[c], b[pivot]);
    for (int r = c + 1; r < n; ++r) {
      const double f = a[r][c] / a[c][c];
      for (int k = c; k < n; ++k) a[r][k] -= f * a[c][k];
      b[r] -= f * b[c];
    }
  }
  for (int c = n - 1; c >= 0; --c) {
    double s = b[c];
    for (int k = c + 1; k < n; ++k) s -= a[c][k] * (*x)[k];
    (*x)[c] = s / a[c][c];
  }
  return true;
}

}  // namespace

PointingFitResult fitPointing(const AdjustTarget& target, bool freeFieldOfView) {
  PointingFitResult result;
  CameraProfile& p = *target.profile;
  const size_t count = target.points ? target.points->size() : 0;
  if (count == 0) return result;
  const int n = freeFieldOfView && count >= 3 ? 4 : 3;
  std::vector<double> r, moved;
  residuals(target, &r);
  double cost = sumSquares(r);
  if (count >= 2) {
    std::vector<std::vector<double>> jac(n);
    double lambda = 1e-3;
    const double steps[kMaxParams] = {1e-3, 1e-3, 1e-3, 1e-3};
    for (int it = 0; it < kMaxIterations; ++it) {
      result.iterations = it + 1;
      for (int k = 0; k < n; ++k) {
        float* v = parameter(p, k);
        const float kept = *v;
        *v = static_cast<float>(kept + steps[k]);
        const double h = static_cast<double>(*v) - kept;
        residuals(target, &jac[k]);
        *v = kept;
        for (size_t i = 0; i < jac[k].size(); ++i) jac[k][i] = (jac[k][i] - r[i]) / h;
      }
      std::array<std::array<double, kMaxParams>, kMaxParams> a{};
      std::array<double, kMaxParams> g{};
      for (int j = 0; j < n; ++j) {
        for (int k = 0; k < n; ++k) {
          double s = 0;
          for (size_t i = 0; i < r.size(); ++i) s += jac[j][i] * jac[k][i];
          a[j][k] = s;
        }
        double s = 0;
        for (size_t i = 0; i < r.size(); ++i) s += jac[j][i] * r[i];
        g[j] = -s;
      }
      bool improved = false;
      for (int tries = 0; tries < 10 && !improved; ++tries) {
        auto damped = a;
        for (int j = 0; j < n; ++j) damped[j][j] *= 1 + lambda;
        std::array<double, kMaxParams> delta{};
        if (!solve(damped, g, n, &delta)) break;
        float kept[kMaxParams];
        for (int k = 0; k < n; ++k) {
          kept[k] = *parameter(p, k);
          *parameter(p, k) = static_cast<float>(kept[k] + delta[k]);
        }
        // A field of view that leaves the lens model's range is no step.
        const bool sane = p.p_vx > 0.1f && p.p_vx < 360.0f && p.p_ev <= 89.9999f;
        if (sane) residuals(target, &moved);
        const double movedCost = sane ? sumSquares(moved) : cost * 2 + 1;
        if (movedCost < cost) {
          const double gain = cost - movedCost;
          r.swap(moved);
          cost = movedCost;
          lambda = std::max(lambda / 10, 1e-9);
          improved = true;
          if (gain < 1e-10 * (1 + cost)) it = kMaxIterations;
        } else {
          for (int k = 0; k < n; ++k) *parameter(p, k) = kept[k];
          lambda *= 10;
        }
      }
      if (!improved) break;
    }
  }
  while (p.p_az < 0) p.p_az += 360;
  while (p.p_az >= 360) p.p_az -= 360;
  result.meanPixelError = meanPixelError(target);
  return result;
}

}  // namespace kv2
