// Small hand-made runs and a gnomonic sky for the analysis tests.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "analysis/analysis_run.h"
#include "analysis/sky_mapping.h"
#include "analysis/sky_vector.h"

namespace kv2::test {

inline std::unique_ptr<AnalysisRun> makeRun(int W, int H, AnalysisParams params = {}) {
  auto run = std::make_unique<AnalysisRun>();
  if (!prepareRun(*run, W, H)) return nullptr;
  resetRun(*run, params, nullptr);
  return run;
}

// A 24-bit blue-green-red frame whose green bytes come from a grey image.
inline std::vector<uint8_t> bgrFrom(const std::vector<uint8_t>& grey) {
  std::vector<uint8_t> bgr(grey.size() * 3);
  for (size_t i = 0; i < grey.size(); ++i) {
    bgr[3 * i] = 7;  // blue and red are ignored
    bgr[3 * i + 1] = grey[i];
    bgr[3 * i + 2] = 9;
  }
  return bgr;
}

// Marks pixels as lit (value v) directly, as buildLitImage would.
inline void lightPixel(AnalysisRun& run, int x, int y, uint8_t v = 200) {
  const size_t i = static_cast<size_t>(y) * run.W + x;
  run.litImage[i] = v;
  run.curGrey[i] = v;
  run.rowLit[y] = 1;
}

// Gnomonic (tangent-plane) camera: straight pixel lines are great circles.
// Horizontal and equatorial coordinates are taken to be the same.
class GnomonicSky : public SkyMapping {
 public:
  GnomonicSky(double ra0, double dec0, double pixelsPerRadian, int W, int H)
      : a0_(ra0 * kDegToRad), d0_(dec0 * kDegToRad), f_(pixelsPerRadian), W_(W), H_(H) {}

  void pixelToHorizontal(double x, double y, double* az, double* ev) const override {
    const double X = (x - W_ / 2.0) / f_, Y = -(y - H_ / 2.0) / f_;
    const double rho = std::hypot(X, Y);
    if (rho == 0) {
      *az = a0_ * kRadToDeg;
      *ev = d0_ * kRadToDeg;
      return;
    }
    const double c = std::atan(rho);
    const double d = std::asin(std::cos(c) * std::sin(d0_) + Y * std::sin(c) * std::cos(d0_) / rho);
    const double a = a0_ + std::atan2(X * std::sin(c), rho * std::cos(d0_) * std::cos(c) -
                                                           Y * std::sin(d0_) * std::sin(c));
    *az = wrap360(a * kRadToDeg);
    *ev = d * kRadToDeg;
  }
  void horizontalToEquatorial(double az, double ev, double* ra, double* dec) const override {
    *ra = az;
    *dec = ev;
  }
  void equatorialToHorizontal(double ra, double dec, double* az, double* ev) const override {
    *az = ra;
    *ev = dec;
  }
  bool projectToPixel(double az, double ev, double* x, double* y) const override {
    const double a = az * kDegToRad, d = ev * kDegToRad;
    const double cosc =
        std::sin(d0_) * std::sin(d) + std::cos(d0_) * std::cos(d) * std::cos(a - a0_);
    if (cosc <= 0) return false;
    const double X = std::cos(d) * std::sin(a - a0_) / cosc;
    const double Y =
        (std::cos(d0_) * std::sin(d) - std::sin(d0_) * std::cos(d) * std::cos(a - a0_)) / cosc;
    *x = W_ / 2.0 + f_ * X;
    *y = H_ / 2.0 - f_ * Y;
    return *x >= 0 && *x < W_ && *y >= 0 && *y < H_;
  }

 private:
  double a0_, d0_, f_;
  int W_, H_;
};

}  // namespace kv2::test
