/*
 * Builds a view onto the ground map and converts points between map pixels, display pixels and
 * ground coordinates. makeGroundView fixes the scale f and the map pixel (xc, yc) that sits at the
 * display centre. mapToDisplay and displayToMap are inverses of each other built on those two
 * values. groundToDisplay and displayToGround chain them with projectGround and unprojectGround,
 * so a view has to be rebuilt whenever the map, the display size, the zoom or the offsets change.
 */
#include "astro/ground_view.h"

#include <cmath>

#include "astro/angles.h"

namespace kv2 {

GroundView makeGroundView(const GroundMap& map, int width, int height, double zoom,
                          double offsetLngDeg, double offsetLatDeg) {
  GroundView view;
  view.width = width;
  view.height = height;
  // A zoom that is zero, negative, NaN or infinite falls back to 4, giving f = 2.5; a zoom of 5
  // gives f = 2.
  view.f = 10.0 / (zoom > 0 && std::isfinite(zoom) ? zoom : 4.0);
  // If either offset is not finite, both are reset, so the view centres on the map centre.
  if (!std::isfinite(offsetLngDeg) || !std::isfinite(offsetLatDeg)) offsetLngDeg = offsetLatDeg = 0;
  view.centreLng = map.lng0 + offsetLngDeg;
  view.centreLat = map.lat0 + offsetLatDeg;
  projectGround(map, view.centreLng, view.centreLat, &view.xc, &view.yc);
  // If the centre has no finite projection, the view centres on the map's middle pixel instead.
  if (!std::isfinite(view.xc) || !std::isfinite(view.yc)) {
    view.xc = map.cx / 2.0;
    view.yc = map.cy / 2.0;
  }
  return view;
}

// Scales the offset from (xc, yc) by 1 / f and moves it to the display centre: with f = 2, width
// 800 and mapX = xc + 100, x = 50 + 400 = 450.
void mapToDisplay(const GroundView& view, double mapX, double mapY, double* x, double* y) {
  *x = (mapX - view.xc) / view.f + view.width / 2.0;
  *y = (mapY - view.yc) / view.f + view.height / 2.0;
}

void displayToMap(const GroundView& view, double x, double y, double* mapX, double* mapY) {
  *mapX = (x - view.width / 2.0) * view.f + view.xc;
  *mapY = (y - view.height / 2.0) * view.f + view.yc;
}

int groundToDisplay(const GroundMap& map, const GroundView& view, double lngDeg, double latDeg,
                    double* x, double* y) {
  double mx, my;
  projectGround(map, lngDeg, latDeg, &mx, &my);
  // projectGround answers -1, -1 for the far side of the globe.
  const double phi0 = map.lat0 * kDegToRad, phi = latDeg * kDegToRad;
  // cosC is the cosine of the angular distance from the map centre. At zero or below, the point is
  // 90 degrees or more away, where the gnomonic projection has no image, so mx and my are not
  // used.
  const double cosC = std::sin(phi0) * std::sin(phi) +
                      std::cos(phi0) * std::cos(phi) * std::cos((lngDeg - map.lng0) * kDegToRad);
  if (cosC <= 0.0) {
    *x = *y = -1e9;
    return -1;
  }
  mapToDisplay(view, mx, my, x, y);
  // The test is half-open, so x = width already counts as off the display.
  return (*x >= 0 && *x < view.width && *y >= 0 && *y < view.height) ? 1 : 0;
}

void displayToGround(const GroundMap& map, const GroundView& view, double x, double y,
                     double* lngDeg, double* latDeg) {
  double mx, my;
  displayToMap(view, x, y, &mx, &my);
  unprojectGround(map, mx, my, lngDeg, latDeg);
}

}  // namespace kv2
