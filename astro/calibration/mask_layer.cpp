/*
 * Implements the mask-layer edits as (flags AND keep) OR set on the flag byte of the pixels they
 * touch. flagAt and pixelCount bound every access by both the header size and the buffer length.
 * The brushes (paintDot, paintLine) and paintRect take their keep and set values from
 * maskPaintValues. initialMaskLayer, importCaptureMask and addTextBand build a clip's starting
 * layer, and rebuildMaskLayer calls them in that order.
 */
#include "astro/calibration/mask_layer.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace kv2 {

namespace {

// Returns a pointer to the pixel's first byte, which is the flag byte (offset 0). It returns null
// outside the header's size or when the buffer is shorter than the header claims.
uint8_t* flagAt(FrameImage* layer, int x, int y) {
  const int w = layerWidth(*layer), h = layerHeight(*layer);
  if (x < 0 || y < 0 || x >= w || y >= h) return nullptr;
  const size_t at = 3 * (static_cast<size_t>(y) * static_cast<size_t>(w) + x);
  if (at + 3 > layer->pixels.size()) return nullptr;
  return layer->pixels.data() + at;
}

// Truncates toward zero, kept within a range no image reaches.
int toPixel(double v) { return static_cast<int>(std::clamp(v, -1.0e9, 1.0e9)); }

// Example: painting the area kind {255, 2} on flags 240 gives 242, and erasing star masks {15, 0}
// then gives 2.
void apply(uint8_t* flags, MaskPaint paint) {
  *flags = static_cast<uint8_t>((*flags & paint.keep) | paint.set);
}

size_t pixelCount(const FrameImage& layer) {
  const size_t n = static_cast<size_t>(std::max(layerWidth(layer), 0)) *
                   static_cast<size_t>(std::max(layerHeight(layer), 0));
  // Taking the smaller of the header area and the buffer size keeps whole-layer loops inside the
  // buffer.
  return std::min(n, layer.pixels.size() / 3);
}

void applyAll(FrameImage* layer, MaskPaint paint) {
  const size_t n = pixelCount(*layer);
  for (size_t i = 0; i < n; ++i) apply(&layer->pixels[3 * i], paint);
}

}  // namespace

MaskPaint maskPaintValues(int kind, bool erase) {
  switch (kind) {
    case kKindDetectionArea:
      // Painting the detection area uses {0, 0}, which sets every touched flag to 0 and puts the
      // pixel back into detection. Erasing it only drops the work bit.
      return erase ? MaskPaint{static_cast<uint8_t>(~kMaskWork), 0} : MaskPaint{0, 0};
    case kKindArea:
      return erase ? MaskPaint{static_cast<uint8_t>(~kMaskArea), 0} : MaskPaint{255, kMaskArea};
    case kKindScintillation:
      return erase ? MaskPaint{static_cast<uint8_t>(~kMaskScintillation), 0}
                   : MaskPaint{255, kMaskScintillation};
    case kKindOptional:
      return erase ? MaskPaint{static_cast<uint8_t>(~kMaskOptional), 0}
                   : MaskPaint{255, kMaskOptional};
  }
  // Unknown kinds give {255, 0}, which leaves every flag unchanged.
  return MaskPaint{255, 0};
}

void sizeLayer(FrameImage* layer, int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  const size_t need = static_cast<size_t>(width) * static_cast<size_t>(height) * 3;
  layer->pixels.resize(need);  // exactly this size: a larger clip before must not show through
  // resize keeps existing bytes, so this fill is what zeroes a reused buffer.
  std::fill(layer->pixels.begin(), layer->pixels.end(), 0);
  layer->header = BitmapInfoHeader();
  layer->header.biWidth = width;
  layer->header.biHeight = height;
}

void paintDot(FrameImage* layer, int x, int y, MaskPaint paint, int d) {
  if (d <= 1) {
    if (uint8_t* f = flagAt(layer, x, y)) apply(f, paint);
    return;
  }
  // For d = 3 (h 1, r2 3) all 9 pixels are painted. For d = 4 (h 2, r2 5) the 5 x 5 square loses
  // its 4 corners (2² + 2² = 8 > 5), leaving 21 pixels.
  const int h = d / 2, r2 = d * d / 3;
  for (int j = -h; j <= h; ++j)
    for (int i = -h; i <= h; ++i)
      if (i * i + j * j <= r2)
        if (uint8_t* f = flagAt(layer, x + i, y + j)) apply(f, paint);
}

void paintLine(FrameImage* layer, int x1, int y1, int x2, int y2, MaskPaint paint, int d) {
  // Steps outside the image (and the brush's reach) touch nothing: skip them.
  const long long reach = std::max(d, 1);
  // Differences are taken in long long so extreme int endpoints cannot overflow.
  const long long dx = static_cast<long long>(x2) - x1, dy = static_cast<long long>(y2) - y1;
  // Shallow lines step along x. Here |dx| > |dy| ≥ 0, so x2 - x1 is never 0 in the division.
  if ((dy < 0 ? -dy : dy) < (dx < 0 ? -dx : dx)) {
    if (x2 < x1) {
      std::swap(x1, x2);
      std::swap(y1, y2);
    }
    // The loop range is clamped to the image plus the brush reach. Interpolation still uses the
    // original x1, so clamping does not shift the line.
    const long long from = std::max<long long>(x1, -reach);
    const long long to = std::min<long long>(x2, layerWidth(*layer) + reach);
    for (long long x = from; x <= to; ++x)
      paintDot(
          layer, static_cast<int>(x),
          toPixel(y1 + (static_cast<double>(y2) - y1) * (x - x1) / (static_cast<double>(x2) - x1)),
          paint, d);
  } else {
    if (y2 < y1) {
      std::swap(x1, x2);
      std::swap(y1, y2);
    }
    const long long from = std::max<long long>(y1, -reach);
    const long long to = std::min<long long>(y2, layerHeight(*layer) + reach);
    for (long long y = from; y <= to; ++y) {
      // In this branch y2 == y1 forces x2 == x1 (|dy| ≥ |dx|), so the line is a single point
      // painted once without dividing by zero.
      const int x = y2 == y1 ? x1
                             : toPixel(x1 + (static_cast<double>(x2) - x1) * (y - y1) /
                                                (static_cast<double>(y2) - y1));
      paintDot(layer, x, static_cast<int>(y), paint, d);
    }
  }
}

void paintRect(FrameImage* layer, int x1, int y1, int x2, int y2, int kind, bool erase) {
  const int w = layerWidth(*layer), h = layerHeight(*layer);
  // The corners may come in any order. A rectangle wholly outside the image gives left > right or
  // bottom > top, and nothing is painted.
  const int left = std::max(std::min(x1, x2), 0), right = std::min(std::max(x1, x2), w - 1);
  const int bottom = std::max(std::min(y1, y2), 0), top = std::min(std::max(y1, y2), h - 1);
  MaskPaint paint = maskPaintValues(kind, erase);
  if (kind == kKindDetectionArea) {
    // Painting the detection area first gives every pixel the optional bit. Both painting and
    // erasing then zero the rectangle's flags.
    if (!erase) applyAll(layer, MaskPaint{255, kMaskOptional});
    paint = MaskPaint{0, 0};
  }
  for (int y = bottom; y <= top; ++y)
    for (int x = left; x <= right; ++x)
      if (uint8_t* f = flagAt(layer, x, y)) apply(f, paint);
}

void fillAll(FrameImage* layer, int kind) { applyAll(layer, maskPaintValues(kind, false)); }

void clearAll(FrameImage* layer, int kind) { applyAll(layer, maskPaintValues(kind, true)); }

void initialMaskLayer(const FrameImage& still, FrameImage* layer) {
  sizeLayer(layer, still.header.biWidth, still.header.biHeight);
  // The copy is limited by both buffers, so a still shorter than its header is not read past its
  // end.
  const size_t n = std::min(pixelCount(*layer), still.pixels.size() / 3);
  for (size_t i = 0; i < n; ++i) layer->pixels[3 * i + kMaskGreyByte] = still.pixels[3 * i + 1];
}

void importCaptureMask(FrameImage* layer) {
  const int w = layerWidth(*layer), h = layerHeight(*layer);
  const size_t n = pixelCount(*layer);
  // A buffer that does not match width x height exactly is left unconverted.
  if (n == 0 || n != static_cast<size_t>(w) * static_cast<size_t>(h)) return;
  uint8_t* p = layer->pixels.data();
  size_t detected = 0;
  for (size_t i = 0; i < n; ++i) {
    uint8_t& flags = p[3 * i + kMaskFlagByte];
    // Star values 255 and 248 become the star mask 240. Other values from 240 up become 242, a
    // star and area mask. A flag of 0 on a grey of 0 becomes the area mask 2, and all other flags
    // stay as they are.
    if (flags == 255 || flags == 248)
      flags = 240;
    else if (flags >= 240)
      flags = 242;
    else if (flags == 0 && p[3 * i + kMaskGreyByte] == 0)
      flags = 2;
    if (p[3 * i + kMaskDetectByte] >= 11) ++detected;
  }
  if (detected == 0) return;
  // Many detect pixels, more than 1,000, shrink the kept square to half-size 10.
  const int half = detected > 1000 ? 10 : 20;
  // Counts of detect pixels over every rectangle from a summed-area table:
  // a pixel keeps its optional bit clear when its square holds any of them.
  std::vector<uint32_t> sums(static_cast<size_t>(w + 1) * (h + 1), 0);
  auto at = [&](int x, int y) -> uint32_t& { return sums[static_cast<size_t>(y) * (w + 1) + x]; };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      at(x + 1, y + 1) = at(x, y + 1) + at(x + 1, y) - at(x, y) +
                         (p[3 * (static_cast<size_t>(y) * w + x) + kMaskDetectByte] >= 11 ? 1 : 0);
  for (int y = 0; y < h; ++y) {
    const int y0 = std::max(y - half, 0), y1 = std::min(y + half, h - 1) + 1;
    for (int x = 0; x < w; ++x) {
      const int x0 = std::max(x - half, 0), x1 = std::min(x + half, w - 1) + 1;
      // The unsigned arithmetic may wrap in between, but the final count is exact modulo 2^32. x1
      // and y1 are already one past the square's far edge.
      const uint32_t count = at(x1, y1) - at(x0, y1) - at(x1, y0) + at(x0, y0);
      uint8_t& flags = p[3 * (static_cast<size_t>(y) * w + x) + kMaskFlagByte];
      if (count == 0)
        flags |= kMaskOptional;
      else
        flags &= static_cast<uint8_t>(~kMaskOptional);
    }
  }
}

void addTextBand(FrameImage* layer, int first, int count) {
  const int w = layerWidth(*layer), h = layerHeight(*layer);
  // long keeps first + count - 1 from overflowing. A count of 0 or less makes last < first, so no
  // row is set. For example, first 460, count 30 and h 480 set rows 460 to 479.
  const long last = static_cast<long>(first) + count - 1;
  for (long y = std::max(first, 0); y <= last && y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (uint8_t* f = flagAt(layer, x, static_cast<int>(y))) *f |= kMaskOptional;
}

}  // namespace kv2
