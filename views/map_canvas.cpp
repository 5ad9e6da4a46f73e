/*
 * Low-level drawing on the maps' 24-bit bottom-up images: sizing, pixel access with y counted from
 * the top, fills, clipped segments, discs and a capped list of labels. Every pixel write except
 * fillMap goes through mapPixel, which drops positions outside the image.
 */
#include "views/map_canvas.h"

#include <algorithm>
#include <cmath>

namespace kv2 {

void sizeMapImage(FrameImage* image, int width, int height) {
  // A size below 1 becomes 1, so the pixel buffer is never empty.
  width = std::max(width, 1);
  height = std::max(height, 1);
  image->header.biWidth = width;
  image->header.biHeight = height;
  image->header.biSizeImage = static_cast<uint32_t>(width) * height * 3;
  image->pixels.assign(static_cast<size_t>(width) * height * 3, 0);
}

uint8_t* mapPixel(FrameImage& image, int x, int y) {
  const int w = image.header.biWidth, h = image.header.biHeight;
  if (x < 0 || y < 0 || x >= w || y >= h) return nullptr;
  // Rows are stored bottom first with no padding; in a 4 × 3 image, (1, 0) lies at byte 3 × (2 × 4
  // + 1) = 27.
  return image.pixels.data() + 3 * (static_cast<size_t>(h - 1 - y) * w + x);
}

const uint8_t* mapPixel(const FrameImage& image, int x, int y) {
  return mapPixel(const_cast<FrameImage&>(image), x, y);
}

void setMapPixel(FrameImage& image, int x, int y, Bgr colour) {
  if (uint8_t* p = mapPixel(image, x, y)) {
    p[0] = colour.blue;
    p[1] = colour.green;
    p[2] = colour.red;
  }
}

void fillMap(FrameImage& image, Bgr colour) {
  uint8_t* p = image.pixels.data();
  uint8_t* end = p + image.pixels.size();
  // A trailing partial pixel, if any, is left untouched.
  for (; p + 2 < end; p += 3) {
    p[0] = colour.blue;
    p[1] = colour.green;
    p[2] = colour.red;
  }
}

// Uses the Liang–Barsky method, keeping the part of x0 + t·dx with t0 ≤ t ≤ t1, and returns false
// when nothing lies inside. A segment parallel to an edge whose start lies outside that edge is
// rejected at once.
bool clipSegment(double* x0, double* y0, double* x1, double* y1, double xlo, double ylo, double xhi,
                 double yhi) {
  const double dx = *x1 - *x0, dy = *y1 - *y0;
  double t0 = 0, t1 = 1;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {*x0 - xlo, xhi - *x0, *y0 - ylo, yhi - *y0};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
    if (t0 > t1) return false;
  }
  const double ax = *x0, ay = *y0;
  *x0 = ax + t0 * dx;
  *y0 = ay + t0 * dy;
  *x1 = ax + t1 * dx;
  *y1 = ay + t1 * dy;
  return true;
}

void drawMapLine(FrameImage& image, double x0, double y0, double x1, double y1, Bgr colour) {
  walkLine(x0, y0, x1, y1, image.header.biWidth, image.header.biHeight, 0,
           [&](int x, int y) { setMapPixel(image, x, y, colour); });
}

void drawMapDisc(FrameImage& image, int x, int y, int r, Bgr colour) {
  for (int dy = -r; dy <= r; ++dy)
    for (int dx = -r; dx <= r; ++dx)
      if (dx * dx + dy * dy <= r * r) setMapPixel(image, x + dx, y + dy, colour);
}

bool addMapLabel(std::vector<MapLabel>* labels, int x, int y, LabelColour colour,
                 const std::string& text) {
  // Once kMaxMapLabels labels are held, further ones are dropped with false; text is cut to
  // kMaxMapLabelLength characters.
  if (static_cast<int>(labels->size()) >= kMaxMapLabels) return false;
  labels->push_back(MapLabel{x, y, colour, text.substr(0, kMaxMapLabelLength)});
  return true;
}

}  // namespace kv2
