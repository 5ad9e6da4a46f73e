// The lens model of a camera profile: the radial distortion polynomial and
// the two mappings between horizontal coordinates and image pixels.
//
// Pixels: x from the left edge, y from the bottom row upward; the model's
// centre is (cx / 2, cy / 2) moved by (p_dx, p_dy). The distortion maps an
// undistorted radius r to R (k4 e^4 + k3 e^3 + k2 e^2 + k1 e), e = r / R,
// R = cx div 2 and k1 = 1 - k2 - k3 - k4, so half the width maps onto itself.
#pragma once

#include <vector>

#include "astro/refraction.h"
#include "core/storage/camera_profile.h"

namespace kv2 {

// The distorted radius of every whole undistorted radius 0..16,999 pixels.
struct RadialTable {
  static constexpr int kSize = 17000;
  double R = 0.0;   // cx div 2
  double k1 = 1.0;  // 1 - k2 - k3 - k4 at build time
  std::vector<double> rxy;
  bool increasing = false;  // lets the inverse bisect instead of scanning
};

// The derived state of the lens model that has to be rebuilt when the
// profile or the frame width changes.
struct LensTables {
  RadialTable radial;
  RefractionTable refraction;
};

// What a caller reports when buildRadialTable refuses a width.
inline constexpr const char* kRadialTableTooSmall =
    " Inner table(RXY) is too small for this resolution. Please get new version";

// Fills R, k1 and the table for image width cx. Returns 1, or 0 for a width
// above 17,000 pixels, which leaves the table as it was.
int buildRadialTable(const CameraProfile& profile, int cx, RadialTable* table);

// Distorted radius (pixels) of an undistorted radius r (pixels).
double distortRadius(const CameraProfile& profile, const RadialTable& table, double r);

// Undistorted radius of a distorted radius q, by linear interpolation in the
// table at its first crossing of q; q itself when the table never exceeds it.
double undistortRadius(const RadialTable& table, double q);

// Pixel (x, y) of azimuth A and true elevation h (deg) for an image of
// cx x cy. Returns 1 when the pixel lies inside the image, 0 otherwise; points
// more than 0.8 x p_vx from the axis, the axis point itself and a field of
// view below 0.00001 degrees give 0 with x = y = 0.
int projectToPixel(const CameraProfile& profile, int cx, int cy, LensTables* tables, double azDeg,
                   double elDeg, double* x, double* y);

// Azimuth (0..360) and true elevation (deg) of pixel (x, y).
void pixelToHorizontal(const CameraProfile& profile, int cx, int cy, LensTables* tables, double x,
                       double y, double* azDeg, double* elDeg);

}  // namespace kv2
