/*
 * Projects sky coordinates to chart pixels gnomonically and back. makeSkyChart fixes the centre,
 * rotation and K. projectSky finds a point's angular distance c and position angle theta from the
 * centre, then places it K tan c from the centre pixel along theta + rot. unprojectSky inverts
 * this for a pixel measured from the top edge.
 */
#include "astro/sky_chart.h"

#include <algorithm>
#include <cmath>

#include "astro/angles.h"

namespace kv2 {

SkyChart makeSkyChart(double raDeg, double decDeg, double rotDeg, double scaleDeg, int width,
                      int height) {
  SkyChart chart;
  chart.width = width;
  chart.height = height;
  chart.ra0 = raDeg;
  chart.dec0 = decDeg;
  chart.rot = rotDeg;
  // A height of 400 pixels and a scale of 90 degrees give K = 200 / tan 45° = 200 pixels.
  chart.K = (height / 2.0) / std::tan(scaleDeg / 2.0 * kDegToRad);
  return chart;
}

int projectSky(const SkyChart& chart, double raDeg, double decDeg, double* x, double* y) {
  double c, theta;  // distance from the centre and position angle, degrees
  // With the centre at a pole, the distance is the polar distance and the angle follows the
  // difference in right ascension directly, so no division by sin c is needed.
  if (chart.dec0 > 89.9) {
    c = 90.0 - decDeg;
    theta = 180.0 - (chart.ra0 - raDeg);
  } else if (chart.dec0 < -89.9) {
    c = -decDeg - 90.0;
    theta = (chart.ra0 - raDeg) + 180.0;
  } else {
    const double p = (90.0 - decDeg) * kDegToRad, p0 = (90.0 - chart.dec0) * kDegToRad;
    const double d = (chart.ra0 - raDeg) * kDegToRad;
    const double cosC = std::cos(d) * std::sin(p0) * std::sin(p) + std::cos(p0) * std::cos(p);
    const double cRad = std::acos(std::clamp(cosC, -1.0, 1.0));
    c = cRad * kRadToDeg;
    const double sinC = std::sin(cRad);
    // For the centre point itself sin c is about zero, and sin(p) stands in for the ratio.
    double s = sinC < 1e-7 ? std::sin(p) : std::sin(d) * std::sin(p) / sinC;
    s = std::clamp(s, -1.0, 1.0);
    theta = std::asin(s) * kRadToDeg;
    // asin gives only -90..90 degrees; this picks the other half when the point lies beyond the
    // centre's side in declination, and brings negative angles into 0..360.
    if (std::cos(p) <= std::cos(p0) * cosC)
      theta = 180.0 - theta;
    else if (theta < 0)
      theta += 360.0;
  }
  // tan c grows without bound at a quarter turn, so such points get no pixel.
  if (std::fabs(c) >= 90.0 - 1e-9) {  // a quarter turn, rounding included
    *x = *y = -1e9;
    return -1;
  }
  const double r = chart.K * std::tan(c * kDegToRad);
  const double phi = (theta + chart.rot) * kDegToRad;
  *x = r * std::sin(phi) + chart.width / 2;
  *y = r * std::cos(phi) + chart.height / 2;
  const double rx = std::round(*x), ry = std::round(*y);
  // Both edges count as on the chart, so a chart W pixels wide accepts W + 1 columns.
  return (rx >= 0 && rx <= chart.width && ry >= 0 && ry <= chart.height) ? 1 : 0;
}

void unprojectSky(const SkyChart& chart, double x, double yFromTop, double* raDeg, double* decDeg) {
  // Measured from the same centre pixel the projection uses, so that odd
  // chart sizes read back the point drawn.
  const double dy = (chart.height - yFromTop) - chart.height / 2, dx = x - chart.width / 2;
  // c is the distance from the centre and theta the screen angle, measured from up towards the
  // right.
  const double c = std::atan(std::sqrt(dx * dx + dy * dy) / chart.K);
  const double theta = std::atan2(dx, dy);
  const double p0 = (90.0 - chart.dec0) * kDegToRad;
  const double p =
      std::acos(std::clamp(std::sin(c) * std::sin(p0) * std::cos(theta - chart.rot * kDegToRad) +
                               std::cos(c) * std::cos(p0),
                           -1.0, 1.0));
  *decDeg = 90.0 - p * kRadToDeg;
  const double denom = std::sin(p0) * std::sin(p);
  // A, the difference in right ascension from the centre, is set to 0 when the centre or the point
  // sits at a pole, where it is undefined.
  const double A =
      std::fabs(denom) < 1e-12
          ? 0.0
          : std::acos(std::clamp((std::cos(c) - std::cos(p0) * std::cos(p)) / denom, -1.0, 1.0)) *
                kRadToDeg;
  // acos carries no sign, so the side of the pixel decides it: right of the centre means smaller
  // right ascension.
  double ra = dx > 0 ? chart.ra0 - A : chart.ra0 + A;
  ra = std::fmod(ra, 360.0);
  if (ra < 0) ra += 360.0;
  *raDeg = ra;
}

}  // namespace kv2
