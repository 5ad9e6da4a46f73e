#include "astro/calibration/mask_auto.h"

#include <algorithm>
#include <vector>

#include "astro/calibration/mask_layer.h"

namespace kv2 {

namespace {

// Summed-area table over a w x h grid of values: sum over any rectangle.
class AreaSums {
 public:
  template <typename Value>
  AreaSums(int w, int h, Value value) : w_(w), sums_(static_cast<size_t>(w + 1) * (h + 1), 0) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        at(x + 1, y + 1) = at(x, y + 1) + at(x + 1, y) - at(x, y) + value(x, y);
  }
  // Sum over columns x0..x1 and rows y0..y1, both included.
  int64_t sum(int x0, int y0, int x1, int y1) const {
    return get(x1 + 1, y1 + 1) - get(x0, y1 + 1) - get(x1 + 1, y0) + get(x0, y0);
  }

 private:
  int64_t& at(int x, int y) { return sums_[static_cast<size_t>(y) * (w_ + 1) + x]; }
  int64_t get(int x, int y) const { return sums_[static_cast<size_t>(y) * (w_ + 1) + x]; }
  int w_;
  std::vector<int64_t> sums_;
};

bool usable(const FrameImage& layer) {
  const int w = layerWidth(layer), h = layerHeight(layer);
  return w > 0 && h > 0 &&
         layer.pixels.size() >= static_cast<size_t>(w) * static_cast<size_t>(h) * 3;
}

}  // namespace

int classifyRegions(FrameImage* layer, uint8_t a, uint8_t b, uint8_t c, int d) {
  if (!usable(*layer)) return 0;
  const int w = layerWidth(*layer), h = layerHeight(*layer);
  uint8_t* p = layer->pixels.data();
  auto flags = [&](int x, int y) -> uint8_t& {
    return p[3 * (static_cast<size_t>(y) * w + x) + kMaskFlagByte];
  };
  if (a != 0) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if ((flags(x, y) & a) == a)
          flags(x, y) = static_cast<uint8_t>((flags(x, y) & ~a) | kMaskWork);
  }
  int regions = 0;
  std::vector<std::pair<int, int>> stack;
  std::vector<std::pair<int, int>> region;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (!(flags(x, y) & kMaskWork)) continue;
      ++regions;
      region.clear();
      stack.assign(1, {x, y});
      flags(x, y) &= static_cast<uint8_t>(~kMaskWork);
      int left = x, right = x, bottom = y, top = y;
      while (!stack.empty()) {
        const auto [px, py] = stack.back();
        stack.pop_back();
        region.push_back({px, py});
        left = std::min(left, px);
        right = std::max(right, px);
        bottom = std::min(bottom, py);
        top = std::max(top, py);
        const int nx[4] = {px - 1, px + 1, px, px};
        const int ny[4] = {py, py, py - 1, py + 1};
        for (int k = 0; k < 4; ++k) {
          if (nx[k] < 0 || ny[k] < 0 || nx[k] >= w || ny[k] >= h) continue;
          uint8_t& f = flags(nx[k], ny[k]);
          if (!(f & kMaskWork)) continue;
          f &= static_cast<uint8_t>(~kMaskWork);
          stack.push_back({nx[k], ny[k]});
        }
      }
      const uint8_t label = std::max(right - left, top - bottom) > d ? c : b;
      for (const auto& [px, py] : region) flags(px, py) |= label;
    }
  }
  return regions;
}

void starMask(FrameImage* layer, float level, int brush, int maxExtent) {
  if (!usable(*layer)) return;
  const int w = layerWidth(*layer), h = layerHeight(*layer);
  uint8_t* p = layer->pixels.data();
  const size_t n = static_cast<size_t>(w) * h;
  for (size_t i = 0; i < n; ++i)
    p[3 * i + kMaskFlagByte] &= static_cast<uint8_t>(~kMaskScintillation);
  auto grey = [&](int x, int y) -> int64_t {
    return p[3 * (static_cast<size_t>(y) * w + x) + kMaskGreyByte];
  };
  const AreaSums sums(w, h, grey);
  const AreaSums sumsX(w, h, [&](int x, int y) { return grey(x, y) * x; });
  const AreaSums sumsY(w, h, [&](int x, int y) { return grey(x, y) * y; });
  constexpr int kHalf = 5;  // the 11 x 11 window
  const MaskPaint paint = maskPaintValues(kKindScintillation, false);
  std::vector<std::pair<int, int>> marks;
  for (int y = 0; y < h; ++y) {
    const int y0 = std::max(y - kHalf, 0), y1 = std::min(y + kHalf, h - 1);
    for (int x = 0; x < w; ++x) {
      if (p[3 * (static_cast<size_t>(y) * w + x) + kMaskFlagByte] & kMaskArea) continue;
      const int x0 = std::max(x - kHalf, 0), x1 = std::min(x + kHalf, w - 1);
      const int64_t count = static_cast<int64_t>(x1 - x0 + 1) * (y1 - y0 + 1);
      const int64_t sum = sums.sum(x0, y0, x1, y1);
      if (count < 2 || sum <= 0) continue;
      const double g = static_cast<double>(grey(x, y));
      const double mean = (static_cast<double>(sum) - g) / static_cast<double>(count - 1);
      if (!(g - mean > level)) continue;
      const double cx = static_cast<double>(sumsX.sum(x0, y0, x1, y1)) / static_cast<double>(sum);
      const double cy = static_cast<double>(sumsY.sum(x0, y0, x1, y1)) / static_cast<double>(sum);
      const double dx = x - cx, dy = y - cy;
      if ((dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy) < 2.0) marks.push_back({x, y});
    }
  }
  for (const auto& [x, y] : marks) paintDot(layer, x, y, paint, brush);
  classifyRegions(layer, kMaskScintillation, kMaskScintillation, 0, maxExtent);
}

void groundMask(FrameImage* layer, float level, int half, int textTop, int textRows) {
  if (!usable(*layer)) return;
  const int w = layerWidth(*layer), h = layerHeight(*layer);
  uint8_t* p = layer->pixels.data();
  const size_t n = static_cast<size_t>(w) * h;
  for (size_t i = 0; i < n; ++i) p[3 * i + kMaskFlagByte] &= static_cast<uint8_t>(~kMaskArea);
  auto grey = [&](int x, int y) -> int64_t {
    return p[3 * (static_cast<size_t>(y) * w + x) + kMaskGreyByte];
  };
  const AreaSums sums(w, h, grey);
  constexpr int kHalf = 20;  // the 41 x 41 window
  std::vector<uint8_t> dark(n, 0);
  for (int y = 0; y < h; ++y) {
    const int y0 = std::max(y - kHalf, 0), y1 = std::min(y + kHalf, h - 1);
    for (int x = 0; x < w; ++x) {
      const int x0 = std::max(x - kHalf, 0), x1 = std::min(x + kHalf, w - 1);
      const int64_t count = static_cast<int64_t>(x1 - x0 + 1) * (y1 - y0 + 1);
      if (count < 2) continue;
      const double g = static_cast<double>(grey(x, y));
      const double mean =
          (static_cast<double>(sums.sum(x0, y0, x1, y1)) - g) / static_cast<double>(count - 1);
      if (g - mean < level) dark[static_cast<size_t>(y) * w + x] = 1;
    }
  }
  // The squares around the dark pixels: a pixel is covered when its own
  // square of the same half-size holds a dark pixel.
  half = std::max(half, 0);
  const AreaSums darkSums(w, h, [&](int x, int y) {
    return static_cast<int64_t>(dark[static_cast<size_t>(y) * w + x]);
  });
  for (int y = 0; y < h; ++y) {
    const int y0 = std::max(y - half, 0), y1 = std::min(y + half, h - 1);
    for (int x = 0; x < w; ++x) {
      const int x0 = std::max(x - half, 0), x1 = std::min(x + half, w - 1);
      if (darkSums.sum(x0, y0, x1, y1) > 0)
        p[3 * (static_cast<size_t>(y) * w + x) + kMaskFlagByte] |= kMaskArea;
    }
  }
  addTextBand(layer, textTop, textRows);
}

bool hasStarMask(const FrameImage& layer) {
  for (size_t i = kMaskFlagByte; i < layer.pixels.size(); i += 3)
    if ((layer.pixels[i] & ~kMaskOptional & 0xFF) == kMaskScintillation) return true;
  return false;
}

}  // namespace kv2
