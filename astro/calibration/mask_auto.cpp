#include "astro/calibration/mask_auto.h"

#include <algorithm>
#include <cmath>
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

// Robust standard deviation of values: 1.4826 x their median absolute
// deviation from the median (the values are reordered).
double robustSigma(std::vector<float>& values) {
  if (values.empty()) return 0;
  const auto mid = values.begin() + static_cast<ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), mid, values.end());
  const float median = *mid;
  for (float& v : values) v = std::fabs(v - median);
  std::nth_element(values.begin(), mid, values.end());
  return 1.4826 * static_cast<double>(*mid);
}

// Whether height (w x h, row by row) at (x, y) is the peak of a star image:
// above peakLevel and the highest of its 8 neighbours (ties go to the first
// in scan order), one of them above half of peakLevel, as a star spreads
// over more than one pixel and a noise spike seldom does, and within half
// its height (and 2 noise deviations, one ring pixel of noise) of the sky
// on the ring 3 pixels out: a line (a meteor's trail, the edge of unmasked
// ground, the strokes of the time stamp) runs on through that ring.
bool starPeak(const std::vector<float>& height, int w, int h, int x, int y, float peakLevel,
              double noise) {
  auto at = [&](int px, int py) { return height[static_cast<size_t>(py) * w + px]; };
  const float v = at(x, y);
  if (!(v > peakLevel)) return false;
  bool spread = false;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      const int nx = x + dx, ny = y + dy;
      if ((dx == 0 && dy == 0) || nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
      const float u = at(nx, ny);
      if (u > v || (u == v && (dy < 0 || (dy == 0 && dx < 0)))) return false;
      spread = spread || u > peakLevel / 2;
    }
  if (!spread) return false;
  const double ring = v / 2.0 + 2.0 * noise;
  for (int dy = -3; dy <= 3; ++dy)
    for (int dx = -3; dx <= 3; dx += (dy == -3 || dy == 3) ? 1 : 6) {
      const int nx = x + dx, ny = y + dy;
      if (nx >= 0 && ny >= 0 && nx < w && ny < h && at(nx, ny) > ring) return false;
    }
  return true;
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

  // Each pixel's height above the mean of the rest of its window; none on
  // the area mask or in a black window.
  constexpr float kNone = -1e30f;
  std::vector<float> height(n, kNone);
  std::vector<float> sky;
  sky.reserve(n);
  for (int y = 0; y < h; ++y) {
    const int y0 = std::max(y - kHalf, 0), y1 = std::min(y + kHalf, h - 1);
    for (int x = 0; x < w; ++x) {
      const size_t i = static_cast<size_t>(y) * w + x;
      if (p[3 * i + kMaskFlagByte] & kMaskArea) continue;
      const int x0 = std::max(x - kHalf, 0), x1 = std::min(x + kHalf, w - 1);
      const int64_t count = static_cast<int64_t>(x1 - x0 + 1) * (y1 - y0 + 1);
      const int64_t sum = sums.sum(x0, y0, x1, y1);
      if (count < 2 || sum <= 0) continue;
      const double g = static_cast<double>(grey(x, y));
      const double mean = (static_cast<double>(sum) - g) / static_cast<double>(count - 1);
      height[i] = static_cast<float>(g - mean);
      sky.push_back(height[i]);
    }
  }

  // The still's noise: the robust deviation of the heights over the whole
  // still (its stars are too few to move a median). On peak-hold stills of
  // Gaussian noise (1 to 200 frames, 640 x 480 pixels) peaks of 5
  // deviations that pass starPeak left at most 16 star masks, where the
  // level alone left up to 4,700 and 4 deviations some hundred; on the
  // synthetic clips' stills they keep the stars to about magnitude 4.5. A
  // still without noise measures 0, and level alone sets the peaks' height.
  constexpr double kNoiseSigmas = 5.0;
  const double noise = robustSigma(sky);
  const float peakLevel =
      static_cast<float>(std::max(static_cast<double>(level), kNoiseSigmas * noise));

  std::vector<uint8_t> peak(n, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      peak[static_cast<size_t>(y) * w + x] = starPeak(height, w, h, x, y, peakLevel, noise);
  auto nearPeak = [&](int x, int y) {
    for (int py = std::max(y - 2, 0); py <= std::min(y + 2, h - 1); ++py)
      for (int px = std::max(x - 2, 0); px <= std::min(x + 2, w - 1); ++px)
        if (peak[static_cast<size_t>(py) * w + px]) return true;
    return false;
  };

  // The pixels of each star image: above level and near the window's
  // brightness centroid.
  const MaskPaint paint = maskPaintValues(kKindScintillation, false);
  std::vector<std::pair<int, int>> marks;
  for (int y = 0; y < h; ++y) {
    const int y0 = std::max(y - kHalf, 0), y1 = std::min(y + kHalf, h - 1);
    for (int x = 0; x < w; ++x) {
      if (!(height[static_cast<size_t>(y) * w + x] > level)) continue;
      const int x0 = std::max(x - kHalf, 0), x1 = std::min(x + kHalf, w - 1);
      const int64_t sum = sums.sum(x0, y0, x1, y1);
      const double cx = static_cast<double>(sumsX.sum(x0, y0, x1, y1)) / static_cast<double>(sum);
      const double cy = static_cast<double>(sumsY.sum(x0, y0, x1, y1)) / static_cast<double>(sum);
      const double dx = x - cx, dy = y - cy;
      if ((dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy) < 2.0 && nearPeak(x, y))
        marks.push_back({x, y});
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
