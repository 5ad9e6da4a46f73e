/*
 * Turns a mouse position on the fitted picture into an image pixel and then into readings.
 * fitPicture sets the picture's size and scale, imagePositionAt uses that scale to map mouse
 * pixels into bottom-up image coordinates, and readPixel takes the display's blue byte, its
 * magnitude, the sky coordinates and the distance through the clip's projection. The image size
 * passed to imagePositionAt should be the one given to fitPicture, since the scale links the two.
 */
#include "views/view_readout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "astro/calibration/clip_sky.h"
#include "astro/calibration/photometric_fit.h"
#include "astro/coordinates.h"
#include "astro/lens_model.h"
#include "astro/station_geometry.h"
#include "core/app_state.h"

namespace kv2 {

PictureFit fitPicture(int roomWidth, int roomHeight, int imageWidth, int imageHeight) {
  PictureFit fit;
  if (imageWidth <= 0 || imageHeight <= 0) return fit;
  // For example, a room of 643 x 400 for a 640 x 480 image gives a width of 640. Since 400 is less
  // than 480, the width becomes 400 * 640 / 480 = 533 and the height stays 400.
  int width = std::max(roomWidth / 4 * 4, 4);
  int height = std::max(roomHeight, 1);
  // The 64-bit products keep large sizes from overflowing. The side that does not fit sets the
  // size of the other.
  if (height < static_cast<int64_t>(imageHeight) * width / imageWidth)
    width = static_cast<int>(static_cast<int64_t>(height) * imageWidth / imageHeight);
  else
    height = static_cast<int>(static_cast<int64_t>(width) * imageHeight / imageWidth);
  fit.width = std::max(width, 1);
  fit.height = std::max(height, 1);
  // In the example above, scaleX is 640 / 533, about 1.2.
  fit.scaleX = static_cast<double>(imageWidth) / fit.width;
  fit.scaleY = static_cast<double>(imageHeight) / fit.height;
  return fit;
}

ImagePosition imagePositionAt(const PictureFit& fit, int imageWidth, int imageHeight, int mx,
                              int my) {
  ImagePosition p;
  p.x = mx * fit.scaleX;
  // Mouse y counts down from the top and image rows count up from the bottom, so mouse y 0 maps to
  // row imageHeight - 1.
  p.y = imageHeight - 1 - my * fit.scaleY;  // the image is stored bottom-up
  // Adding 0.5 before truncating rounds the position, and the clamp keeps ix and iy inside the
  // image even at the far edge.
  p.ix = std::clamp(static_cast<int>(p.x + 0.5), 0, std::max(imageWidth - 1, 0));
  p.iy = std::clamp(static_cast<int>(p.y + 0.5), 0, std::max(imageHeight - 1, 0));
  return p;
}

PixelReadout readPixel(AppState& state, const FrameImage& display, const ImagePosition& at) {
  PixelReadout r;
  r.x = at.ix;
  r.y = at.iy;
  const int w = display.header.biWidth, h = display.header.biHeight;
  if (r.x < w && r.y < h && display.pixels.size() >= static_cast<size_t>(w) * h * 3)
    r.b = display.pixels[(static_cast<size_t>(r.y) * w + r.x) * 3];
  r.m = magnitudeOf(state.calibration.line, r.b);

  const SkyProjection sky = clipSkyProjection(state);
  // The coordinates use the unrounded position, so they change smoothly within one pixel.
  pixelToHorizontal(*sky.profile, state.settings.cx, state.settings.cy, sky.lens, at.x, at.y, &r.az,
                    &r.ev);
  horizontalToEquatorial(sky.precession, sky.mjdTt, sky.lstDeg, sky.latDeg, r.az, r.ev, &r.ra,
                         &r.dec);

  const CameraProfile& station = state.settings.profile;
  r.distanceKm = rangeToHeight(station.p_lat, station.p_alt, r.ev, state.settings.a_km1).slantKm;
  // The magnitude is scaled to 100 km: at 200 km it is m - 5 log10(2), about m - 1.5.
  r.absoluteMag = r.distanceKm > 10 ? r.m - 5 * std::log10(r.distanceKm / 100) : 0;
  return r;
}

std::string pixelText(const PixelReadout& r) {
  char text[160];
  std::snprintf(text, sizeof text,
                "x %04d  y %04d  b %03d m %.1f\naz %08.4f ev %07.4f\nra %08.4f dc %07.4f", r.x, r.y,
                r.b, r.m, r.az, r.ev, r.ra, r.dec);
  return text;
}

std::string distanceText(const PixelReadout& r, double heightKm) {
  char text[96];
  std::snprintf(text, sizeof text, "D=%.2fkm(H:%.0fkm) am=%.1f", r.distanceKm, heightKm,
                r.absoluteMag);
  return text;
}

}  // namespace kv2
