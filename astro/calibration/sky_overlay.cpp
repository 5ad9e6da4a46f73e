/*
 * Draws the calibration overlays into a 24-bit frame stored as blue, green, red bytes. Every write
 * goes through pixelAt, which returns null outside the image or its buffer, so callers may pass
 * any coordinates. Sky positions reach pixels through equatorialToHorizontal and then
 * projectToPixel, using the profile and lens tables of a SkyProjection. projectStars also flags
 * each display star as inside or outside, and nearestStar relies on those flags.
 */
#include "astro/calibration/sky_overlay.h"

#include <cmath>
#include <utility>

#include "astro/coordinates.h"

namespace kv2 {

namespace {

int imageWidth(const FrameImage& image) { return image.header.biWidth; }
int imageHeight(const FrameImage& image) { return image.header.biHeight; }

// The pixel's three bytes, or null outside the image or its buffer.
uint8_t* pixelAt(FrameImage* image, int x, int y) {
  const int w = imageWidth(*image), h = imageHeight(*image);
  if (x < 0 || y < 0 || x >= w || y >= h) return nullptr;
  // Rows are packed without padding: three bytes per pixel and w pixels per row.
  const size_t at = 3 * (static_cast<size_t>(y) * static_cast<size_t>(w) + x);
  if (at + 3 > image->pixels.size()) return nullptr;
  return image->pixels.data() + at;
}

void setColour(FrameImage* image, int x, int y, const OverlayColour& c) {
  if (uint8_t* p = pixelAt(image, x, y)) {
    p[0] = c.blue;
    p[1] = c.green;
    p[2] = c.red;
  }
}

void setRed(FrameImage* image, int x, int y, uint8_t value) {
  if (uint8_t* p = pixelAt(image, x, y)) p[2] = value;
}

// Plots the projected point of (azimuth, elevation) when it is inside.
void plotHorizontal(const SkyProjection& sky, FrameImage* image, double az, double el, int colour) {
  double x, y;
  // Nothing is plotted when projectToPixel reports failure. Adding 0.5 before truncation rounds
  // positive coordinates to the nearest pixel.
  if (projectToPixel(*sky.profile, imageWidth(*image), imageHeight(*image), sky.lens, az, el, &x,
                     &y))
    plotPoint(image, static_cast<int>(x + 0.5), static_cast<int>(y + 0.5), colour);
}

void plotEquatorial(const SkyProjection& sky, FrameImage* image, double ra, double dec,
                    int colour) {
  double az, el;
  equatorialToHorizontal(sky.precession, sky.mjdTt, sky.lstDeg, sky.latDeg, ra, dec, &az, &el);
  plotHorizontal(sky, image, az, el, colour);
}

}  // namespace

void plotPoint(FrameImage* image, int x, int y, int colour) {
  if (colour < 0 || colour >= kOverlayColourCount) return;
  setColour(image, x, y, kOverlayColours[colour]);
}

void drawStarMark(FrameImage* image, double x, double y, float e, float dispmag) {
  const int w = imageWidth(*image), h = imageHeight(*image);
  const int ix = static_cast<int>(x + 0.5), iy = static_cast<int>(y + 0.5);
  float level = e;
  // Example: e 2.0 with dispmag 3.5 gives level 3.0, which draws a single plus. The same star with
  // dispmag 4.5 or more stays at level 2.0 and gets the larger plus without diagonals.
  if (dispmag < 4.5f) level += 4.5f - dispmag;
  const OverlayColour yellow = kOverlayColours[5];
  setColour(image, ix, iy, yellow);
  const bool left = ix > 0, right = ix<w - 2, below = iy> 0, above = iy < h - 2;
  if (level < 4) {
    if (left) setColour(image, ix - 1, iy, yellow);
    if (right) setColour(image, ix + 1, iy, yellow);
    if (below) setColour(image, ix, iy - 1, yellow);
    if (above) setColour(image, ix, iy + 1, yellow);
  }
  if (level < 3) {
    if (ix > 1) setColour(image, ix - 2, iy, yellow);
    if (ix < w - 3) setColour(image, ix + 2, iy, yellow);
    if (iy > 1) setColour(image, ix, iy - 2, yellow);
    if (iy < h - 3) setColour(image, ix, iy + 2, yellow);
  }
  if (level < 2) {
    if (left && below) setColour(image, ix - 1, iy - 1, yellow);
    if (right && below) setColour(image, ix + 1, iy - 1, yellow);
    if (left && above) setColour(image, ix - 1, iy + 1, yellow);
    if (right && above) setColour(image, ix + 1, iy + 1, yellow);
  }
}

void drawCross(FrameImage* image, int x, int y, uint8_t value, int arm) {
  // Only the red byte is written, so the cross keeps the blue and green of whatever lies beneath
  // it.
  for (int i = x - arm; i <= x + arm; ++i) setRed(image, i, y, value);
  for (int j = y - arm; j <= y + arm; ++j) setRed(image, x, j, value);
}

void drawLine(FrameImage* image, double x1, double y1, double x2, double y2) {
  if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) return;
  // Coordinates beyond four times the largest frame size are refused, which bounds the number of
  // loop steps.
  const double limit = 4.0 * (kMaxFrameWidth + kMaxFrameHeight);
  if (std::fabs(x1) > limit || std::fabs(x2) > limit || std::fabs(y1) > limit ||
      std::fabs(y2) > limit)
    return;
  // Stepping along the axis with the larger extent sets one pixel in every column or row, so the
  // line has no gaps. Example: (0, 0) to (10, 3) steps x through 0 .. 10 with y = int(0.3 x),
  // ending at (10, 3).
  const bool alongX = std::fabs(y2 - y1) < std::fabs(x2 - x1);
  if (alongX) {
    if (x2 < x1) {
      std::swap(x1, x2);
      std::swap(y1, y2);
    }
    const double slope = (y2 - y1) / (x2 - x1);
    for (int x = static_cast<int>(x1 + 0.5); x < x2 + 0.5; ++x)
      setRed(image, x, static_cast<int>(y1 + slope * (x - x1)), 255);
  } else {
    if (y2 < y1) {
      std::swap(x1, x2);
      std::swap(y1, y2);
    }
    // In this branch the y extent is at least the x extent, so equal y means a single point, and
    // exactly one pixel is set.
    const double slope = y2 == y1 ? 0.0 : (x2 - x1) / (y2 - y1);
    for (int y = static_cast<int>(y1 + 0.5); y < y2 + 0.5; ++y)
      setRed(image, static_cast<int>(x1 + slope * (y - y1)), y, 255);
  }
}

int projectStars(DisplayList* list, float dispmag, const SkyProjection& sky, FrameImage* image) {
  const int w = imageWidth(*image), h = imageHeight(*image);
  int inside = 0;
  for (DisplayStar& star : list->stars) {
    if (star.e > dispmag) continue;
    double az, el, x, y;
    equatorialToHorizontal(sky.precession, sky.mjdTt, sky.lstDeg, sky.latDeg, star.ra, star.dec,
                           &az, &el);
    // A star left outside by an earlier call carries ~index; complementing it restores the
    // catalogue index, so -8 becomes 7 again.
    const int catalogueIndex = star.index < 0 ? ~star.index : star.index;
    if (projectToPixel(*sky.profile, w, h, sky.lens, az, el, &x, &y)) {
      drawStarMark(image, x, y, star.e, dispmag);
      star.index = catalogueIndex;
      ++inside;
    } else {
      star.index = ~catalogueIndex;
    }
  }
  return inside;
}

void drawHorizontalGrid(const SkyProjection& sky, FrameImage* image) {
  // Azimuth lines every 10 degrees (90 q + c runs through 0 .. 350) are dotted at each degree of
  // elevation from 0 to 89, with the four at c == 0 in colour 8.
  for (int q = 0; q < 4; ++q)
    for (int c = 0; c <= 80; c += 10)
      for (int el = 0; el < 90; ++el) plotHorizontal(sky, image, 90 * q + c, el, c == 0 ? 8 : 2);
  // Elevation circles at 30 b + c cover 0, 10 .. 80, each dotted at every degree of azimuth.
  for (int b = 0; b < 3; ++b)
    for (int c = 0; c <= 20; c += 10)
      for (int az = 0; az < 360; ++az) plotHorizontal(sky, image, az, 30 * b + c, c == 0 ? 8 : 2);
}

void drawEquatorialGrid(const SkyProjection& sky, FrameImage* image) {
  for (int q = 0; q < 4; ++q)
    for (int c = 0; c <= 80; c += 10)
      for (int dec = -89; dec <= 89; ++dec)
        plotEquatorial(sky, image, 90 * q + c, dec, c == 0 ? 8 : 2);
  // Declination circles run -90, -80 .. 80, with colour 8 at each multiple of 30.
  for (int b = -3; b < 3; ++b)
    for (int c = 0; c <= 20; c += 10)
      for (int ra = 0; ra < 360; ++ra) plotEquatorial(sky, image, ra, 30 * b + c, c == 0 ? 8 : 2);
}

}  // namespace kv2
