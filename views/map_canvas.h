// Drawing on the maps' pictures: single pixels, straight lines, filled discs
// and the label list, on a 24-bit bottom-up image addressed with rows counted
// from the top (as the maps lay out their displays). Everything off the
// picture is skipped.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/storage/frame_image.h"
#include "views/label_font.h"

namespace kv2 {

struct Bgr {
  uint8_t blue = 0, green = 0, red = 0;
};
constexpr Bgr rgb(uint8_t red, uint8_t green, uint8_t blue) { return Bgr{blue, green, red}; }

// A text written over the picture: top left corner (x, y from the top).
struct MapLabel {
  int x = 0, y = 0;
  LabelColour colour{255, 255, 255};
  std::string text;
};
inline constexpr int kMaxMapLabels = 990;
inline constexpr int kMaxMapLabelLength = 255;

// Sizes the picture to width x height and clears it to black.
void sizeMapImage(FrameImage* image, int width, int height);
// Pixel (x, y from the top), or null when off the picture.
uint8_t* mapPixel(FrameImage& image, int x, int y);
const uint8_t* mapPixel(const FrameImage& image, int x, int y);
void setMapPixel(FrameImage& image, int x, int y, Bgr colour);
// Fills the whole picture.
void fillMap(FrameImage& image, Bgr colour);

// Calls plot(x, y) for every pixel of the straight line between two points
// (rounded), only for the part that crosses the rectangle 0..width-1 x
// 0..height-1 widened by margin.
template <class Plot>
void walkLine(double x0, double y0, double x1, double y1, int width, int height, int margin,
              Plot plot);
// A line in one colour.
void drawMapLine(FrameImage& image, double x0, double y0, double x1, double y1, Bgr colour);
// A filled disc of radius r.
void drawMapDisc(FrameImage& image, int x, int y, int r, Bgr colour);

// Adds a label (cut to 255 characters); false when the list is full.
bool addMapLabel(std::vector<MapLabel>* labels, int x, int y, LabelColour colour,
                 const std::string& text);

// Clips the segment to the rectangle [lo, hi] in both axes (Liang-Barsky);
// false when nothing of it lies inside.
bool clipSegment(double* x0, double* y0, double* x1, double* y1, double xlo, double ylo, double xhi,
                 double yhi);

template <class Plot>
void walkLine(double x0, double y0, double x1, double y1, int width, int height, int margin,
              Plot plot) {
  if (!clipSegment(&x0, &y0, &x1, &y1, -margin, -margin, width - 1 + margin, height - 1 + margin))
    return;
  int ax = static_cast<int>(x0 + (x0 < 0 ? -0.5 : 0.5));
  int ay = static_cast<int>(y0 + (y0 < 0 ? -0.5 : 0.5));
  const int bx = static_cast<int>(x1 + (x1 < 0 ? -0.5 : 0.5));
  const int by = static_cast<int>(y1 + (y1 < 0 ? -0.5 : 0.5));
  const int dx = bx > ax ? bx - ax : ax - bx, sx = ax < bx ? 1 : -1;
  const int dy = by > ay ? ay - by : by - ay, sy = ay < by ? 1 : -1;
  int err = dx + dy;
  for (;;) {
    plot(ax, ay);
    if (ax == bx && ay == by) break;
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      ax += sx;
    }
    if (e2 <= dx) {
      err += dx;
      ay += sy;
    }
  }
}

}  // namespace kv2
