/*
 * Draws the residual panel into the frame in three steps. residualGraphFrame places the panel from
 * the image size, and residualPoints turns each star link into one column and two rows.
 * drawResidualGraph then clears the band, draws the axes and ticks, and plots every link's points.
 * Every pixel write goes through setBytes, which drops anything outside the image or its buffer.
 */
#include "astro/calibration/residual_graph.h"

#include <cstdint>

namespace kv2 {

namespace {

// Colour codes are bit masks over the pixel's three bytes: bit 0 is the first byte (blue), bit 1
// green and bit 2 red, so kCyan sets blue and green together.
constexpr int kBlue = 1, kGreen = 2, kRed = 4, kCyan = kBlue | kGreen;

// Sets the named colour bytes of pixel (x, y) to 255 (a clear byte to 0 when
// asked), inside the image only.
void setBytes(FrameImage* image, int x, int y, int colour, int clear = 0) {
  const int w = image->header.biWidth, h = image->header.biHeight;
  if (x < 0 || y < 0 || x >= w || y >= h) return;
  const size_t at = 3 * (static_cast<size_t>(y) * w + x);
  if (at + 2 >= image->pixels.size()) return;
  for (int b = 0; b < 3; ++b) {
    if (colour & (1 << b)) image->pixels[at + b] = 255;
    if (clear & (1 << b)) image->pixels[at + b] = 0;
  }
}

void row(FrameImage* image, int y, int x1, int x2, int colour) {
  for (int x = x1; x <= x2; ++x) setBytes(image, x, y, colour);
}

void column(FrameImage* image, int x, int y1, int y2, int colour) {
  for (int y = y1; y <= y2; ++y) setBytes(image, x, y, colour);
}

}  // namespace

ResidualGraphFrame residualGraphFrame(int imageWidth, int imageHeight) {
  ResidualGraphFrame f;
  // For a 640 x 480 image this gives width 320, x0 316 and c 275, so the panel covers rows 275 to
  // 475.
  f.width = imageWidth / 2;
  f.x0 = f.width - 4;
  f.c = imageHeight - 205;
  return f;
}

namespace {
// Truncated toward zero; values far outside any picture (or not numbers) are
// held at a value outside it.
int truncated(double v) {
  constexpr double kFar = 1e8;
  // A NaN fails both comparisons and so also lands at -1e8, which the range checks in
  // drawResidualGraph then reject.
  return v > -kFar && v < kFar ? static_cast<int>(v) : static_cast<int>(-kFar);
}
}  // namespace

ResidualPoints residualPoints(const ResidualGraphFrame& frame, const StarLink& link) {
  ResidualPoints p;
  p.column = truncated(frame.x0 + link.starRadius);
  p.angularRow = truncated(frame.c + 200 * link.angularResidual);
  p.radialRow = truncated(frame.c + 100 + 50 * link.radialResidual);
  return p;
}

int drawResidualGraph(const std::vector<StarLink>& links, FrameImage* picture) {
  if (links.empty() || !picture) return 0;
  const int w = picture->header.biWidth, h = picture->header.biHeight;
  if (w <= 0 || h <= 0) return 0;
  const ResidualGraphFrame f = residualGraphFrame(w, h);
  const int x0 = f.x0, x1 = f.x0 + f.width, c = f.c;
  for (int y = c; y <= c + 199; ++y)
    for (int x = x0; x < x1; ++x) setBytes(picture, x, y, 0, kCyan | kRed);
  row(picture, c, x0, x1 - 1, kRed);
  row(picture, c + 100, x0, x1 - 1, kCyan);
  row(picture, c + 200, x0, x1 - 1, kCyan);
  column(picture, x0, c, c + 199, kCyan);
  column(picture, x1, c, c + 199, kRed);
  for (int x = x0; x < x1; x += 20) {
    column(picture, x, c + 98, c + 102, kCyan);
    column(picture, x, c - 2, c + 2, kRed);
  }
  for (int y = c; y <= c + 200; y += 50) row(picture, y, x0, x0 + 2, kGreen);
  for (int y = c; y <= c + 200; y += 20) row(picture, y, x1 - 3, x1, kRed);
  for (const StarLink& link : links) {
    if (link.star < 0) continue;
    const ResidualPoints p = residualPoints(f, link);
    if (p.column < 0 || p.column >= w) continue;
    if (p.angularRow >= c && p.angularRow <= c + 200)
      setBytes(picture, p.column, p.angularRow, kRed, kGreen);
    if (p.radialRow >= c && p.radialRow <= c + 200) setBytes(picture, p.column, p.radialRow, kCyan);
  }
  return 1;
}

}  // namespace kv2
