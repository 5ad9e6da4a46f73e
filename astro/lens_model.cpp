/*
 * Implements the lens model: a radial distortion polynomial tabulated for each whole-pixel radius,
 * and the forward and inverse mappings between horizontal coordinates and image pixels.
 * buildRadialTable must run for the frame width before projectToPixel or pixelToHorizontal, which
 * read R and the table from LensTables. The refraction table held alongside converts between true
 * and apparent elevation on the way. projectToPixel goes from azimuth and elevation to the angular
 * distance F from the optical axis and a position angle, then to a distorted radius, which it
 * rotates, stretches in x by p_yx and shifts. pixelToHorizontal undoes these steps in reverse
 * order.
 */
#include "astro/lens_model.h"

#include <algorithm>
#include <cmath>

#include "astro/angles.h"
#include "core/storage/messages.h"

namespace kv2 {

namespace {
// Clamping keeps rounding from pushing the argument just past ±1, where acos and asin would return
// NaN.
double clampedAcos(double v) { return std::acos(std::clamp(v, -1.0, 1.0)); }
double clampedAsin(double v) { return std::asin(std::clamp(v, -1.0, 1.0)); }
}  // namespace

int buildRadialTable(const CameraProfile& p, int cx, RadialTable* table) {
  if (cx > RadialTable::kSize) return 0;
  // A width below 2 would leave no radius to scale by.
  table->R = static_cast<double>(std::max(cx / 2, 1));
  table->k1 = 1.0 - p.p_k2 - p.p_k3 - p.p_k4;
  table->rxy.resize(RadialTable::kSize);
  table->increasing = true;
  for (int i = 0; i < RadialTable::kSize; ++i) {
    table->rxy[i] = distortRadius(p, *table, i);
    // A single step that does not rise clears increasing and sends undistortRadius to its linear
    // scan; the negated comparison also catches NaN entries.
    if (i > 0 && !(table->rxy[i] > table->rxy[i - 1])) table->increasing = false;
  }
  return 1;
}

double distortRadius(const CameraProfile& p, const RadialTable& table, double r) {
  const double e = r / table.R;
  // Horner form of the polynomial. With k2 = k3 = k4 = 0, k1 is 1 and every r maps to itself.
  return table.R * (((p.p_k4 * e + p.p_k3) * e + p.p_k2) * e + table.k1) * e;
}

double undistortRadius(const RadialTable& table, double q) {
  const auto& t = table.rxy;
  // An unbuilt table returns q unchanged.
  if (t.size() < 2) return q;
  size_t i;
  if (table.increasing) {
    // The first entry above q, as the scan would find it.
    auto it = std::upper_bound(t.begin() + 1, t.end(), q);
    if (it == t.end()) return q;
    i = static_cast<size_t>(it - t.begin());
  } else {
    for (i = 1; i < t.size() && !(q < t[i]); ++i) {
    }
    if (i == t.size()) return q;
  }
  // Example: t[4] = 3.8, t[5] = 5.0 and q = 4.4 give i = 5 and 5 - 0.6 / 1.2 = 4.5.
  return i - (t[i] - q) / (t[i] - t[i - 1]);
}

int projectToPixel(const CameraProfile& p, int cx, int cy, LensTables* tables, double azDeg,
                   double elDeg, double* x, double* y) {
  *x = 0.0;
  *y = 0.0;
  // A field of view near zero would divide by zero in the radius scaling below.
  if (p.p_vx < 0.00001f) return 0;
  const double hApparent = apparentFromTrueElevation(&tables->refraction, p.p_atc, elDeg);
  const double z = (90.0 - hApparent) * kDegToRad;
  const double z0 = (90.0 - p.p_ev) * kDegToRad;
  const double dA = (azDeg - p.p_az) * kDegToRad;
  // f is the angular distance between the point and the axis, from the spherical cosine rule
  // applied to zenith distances z, z0 and the azimuth difference dA.
  const double f =
      clampedAcos(std::cos(dA) * std::sin(z0) * std::sin(z) + std::cos(z0) * std::cos(z));
  // Excluding f near zero also keeps sin(f) in the next line away from zero.
  if (f * kRadToDeg > 0.8 * p.p_vx || f < 0.000001) return 0;
  const double v = std::sin(dA) * std::sin(z) / std::sin(f);
  // The sine rule gives the position angle only in -90..90 degrees. The cosine test below picks
  // the other half when needed and maps j into 0..2π.
  const double iAngle = v >= 1.0 ? kPi / 2 : v <= -1.0 ? -kPi / 2 : std::asin(v);
  double j;
  if (std::cos(z) > std::cos(z0) * std::cos(f))
    j = iAngle < 0 ? iAngle + 2 * kPi : iAngle;
  else
    j = kPi - iAngle;
  // Scales f so that an angle of p_vx / 2 reaches radius cx / 2: with p_vx = 90, cx = 1000 and f =
  // 45 degrees, r = 500 = R.
  const double k = distortRadius(p, tables->radial, f * cx / (p.p_vx * kDegToRad));
  // l is across and m is along the rotated vertical, so j = 0 points along +m.
  const double l = k * std::sin(j), m = k * std::cos(j);
  const double rot = p.p_rot * kDegToRad;
  *x = (l * std::cos(rot) - m * std::sin(rot)) * p.p_yx + cx * 0.5 + p.p_dx;
  *y = l * std::sin(rot) + m * std::cos(rot) + cy * 0.5 + p.p_dy;
  // Truncation toward zero, so a point up to one pixel left of or below the
  // image still counts as pixel 0.
  if (!std::isfinite(*x) || !std::isfinite(*y)) return 0;
  const double ix = std::trunc(*x), iy = std::trunc(*y);
  return (ix >= 0 && ix < cx && iy >= 0 && iy < cy) ? 1 : 0;
}

void pixelToHorizontal(const CameraProfile& p, int cx, int cy, LensTables* tables, double x,
                       double y, double* azDeg, double* elDeg) {
  const double rot = p.p_rot * kDegToRad;
  // Undoes the shift and the x stretch, then rotates by -rot, the inverse of the forward rotation.
  const double o = (x - cx * 0.5 - p.p_dx) / p.p_yx;
  const double r = y - cy * 0.5 - p.p_dy;
  const double l = o * std::cos(rot) + r * std::sin(rot);
  const double m = r * std::cos(rot) - o * std::sin(rot);
  const double u = undistortRadius(tables->radial, std::hypot(l, m));
  // Inverse of the scaling in projectToPixel: u = R = 500 with p_vx = 90 gives f = 45 degrees.
  const double f = u / tables->radial.R * (p.p_vx * kDegToRad / 2.0);
  // atan2(l, m) matches the forward l = k sin j, m = k cos j, with j then shifted into 0..2π.
  double j = std::atan2(l, m);
  if (j < 0) j += 2 * kPi;
  const double z0 = (90.0 - p.p_ev) * kDegToRad;
  // The cosine rule gives the point's zenith distance from F, the axis zenith distance z0 and the
  // position angle j.
  const double cosZ = std::cos(f) * std::cos(z0) + std::sin(f) * std::sin(z0) * std::cos(j);
  const double z = clampedAcos(cosZ);
  const double apparent = 90.0 - z * kRadToDeg;
  *elDeg = trueFromApparentElevation(&tables->refraction, p.p_atc, apparent);

  const double sinZ = std::sin(z);
  // At the zenith, sin z is 0 and the azimuth is undefined, so an azimuth difference of 0 is used.
  const double u2 = sinZ > 0.0 ? clampedAsin(std::sin(f) / sinZ * std::sin(j)) : 0.0;
  // The point lies behind the axis azimuth when cos(dA) < 0, that is when
  // cos F < cos z0 cos z (the cosine rule in the triangle zenith, axis, point).
  const double dA = std::cos(f) < std::cos(z0) * std::cos(z) ? kPi - u2 : u2;
  // fmod keeps the sign of its argument, so negative results are moved into 0..360 on the next
  // line.
  double az = std::fmod(dA * kRadToDeg + p.p_az, 360.0);
  if (az < 0.0) az += 360.0;
  *azDeg = az;
}

}  // namespace kv2
