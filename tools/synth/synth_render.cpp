/*
 * Paints synthetic frames in floating point and turns them into 8-bit pictures. A caller fills a
 * Canvas with addGaussian spots, runs the pixels through addNoise (base and per-pixel sigma arrays
 * of the same count) and then toBgr, and finally stamps text into the byte frame with drawStamp.
 * Canvas and byte frame share one index, y * width + x, with y counted from the bottom row.
 */
#include "tools/synth/synth_render.h"

#include <algorithm>
#include <cmath>

namespace kv2::synth {

// At the zero-point magnitude the flux is 1, and every 2.5 magnitudes brighter multiplies it by
// ten, so magnitude 3.7 sums to 10^(0.4 * 5) = 100 grey levels.
double fluxOfMagnitude(double mag) { return std::pow(10.0, 0.4 * (kZeroPointMag - mag)); }

Canvas::Canvas(int width, int height)
    : width_(width), height_(height), pix_(static_cast<size_t>(width) * height, 0.0f) {}

float Canvas::addGaussian(double x, double y, double sigma, double flux, int rowParity,
                          const std::vector<int>* floor, std::vector<uint8_t>* touched,
                          float touchLevel) {
  if (flux <= 0 || sigma <= 0) return 0;
  // The spot is cut at 3.5 sigma: sigma 1.2 gives r = ceil(4.2) = 5, an 11 x 11 box around the
  // nearest pixel centre.
  const int r = static_cast<int>(std::ceil(3.5 * sigma));
  const int cx = static_cast<int>(std::floor(x + 0.5)), cy = static_cast<int>(std::floor(y + 0.5));
  // Nothing is drawn and 0 is returned when the whole box lies off the canvas.
  if (cx + r < 0 || cy + r < 0 || cx - r >= width_ || cy - r >= height_) return 0;
  // The Gaussian is separable, so one row of x weights times one column of y weights replaces an
  // exponential per pixel.
  float wx[64], wy[64];
  const int n = std::min(2 * r + 1, 64);
  const double k = 1.0 / (2 * sigma * sigma);
  double sx = 0, sy = 0;
  for (int i = 0; i < n; ++i) {
    double dx = cx - r + i - x, dy = cy - r + i - y;
    wx[i] = static_cast<float>(std::exp(-dx * dx * k));
    wy[i] = static_cast<float>(std::exp(-dy * dy * k));
    sx += wx[i];
    sy += wy[i];
  }
  // Normalised on the pixel grid so the summed level is the flux.
  const float scale = static_cast<float>(flux / (sx * sy));
  float largest = 0;
  for (int j = 0; j < n; ++j) {
    int yy = cy - r + j;
    if (yy < 0 || yy >= height_) continue;
    // Pixels skipped for the other field, the frame edge or the ground lose their share, so a
    // clipped spot adds less than flux in total.
    if (rowParity >= 0 && (yy & 1) != rowParity) continue;
    float* row = &pix_[static_cast<size_t>(yy) * width_];
    for (int i = 0; i < n; ++i) {
      int xx = cx - r + i;
      if (xx < 0 || xx >= width_) continue;
      // floor needs one entry per column, and touched uses the canvas index.
      if (floor && yy < (*floor)[xx]) continue;
      float v = scale * wx[i] * wy[j];
      row[xx] += v;
      largest = std::max(largest, v);
      if (touched && v >= touchLevel) (*touched)[static_cast<size_t>(yy) * width_ + xx] = 1;
    }
  }
  return largest;
}

void addNoise(const float* base, const float* sigma, float* out, size_t count, Pcg32& rng) {
  const float* table = normalQuantileTable();
  size_t i = 0;
  // One 32-bit draw serves two pixels, its low and high 16 bits each indexing the quantile table;
  // an odd count takes the low half of one extra draw for the last pixel.
  for (; i + 1 < count; i += 2) {
    uint32_t r = rng.next();
    out[i] = base[i] + sigma[i] * table[r & 0xffff];
    out[i + 1] = base[i + 1] + sigma[i + 1] * table[r >> 16];
  }
  if (i < count) out[i] = base[i] + sigma[i] * table[rng.next() & 0xffff];
}

void toBgr(const float* canvas, size_t count, uint8_t* bgr) {
  for (size_t i = 0; i < count; ++i) {
    // Adding 0.5 before truncating rounds to nearest: 254.6 becomes 255, 3.4 becomes 3, and any
    // negative value comes out 0.
    float v = canvas[i] + 0.5f;
    uint8_t g = v <= 0 ? 0 : (v >= 255.0f ? 255 : static_cast<uint8_t>(v));
    bgr[3 * i] = g;
    bgr[3 * i + 1] = g;
    bgr[3 * i + 2] = g;
  }
}

void drawStamp(uint8_t* bgr, int width, int height, int x0, int y0, int scale, const char* text,
               uint8_t level) {
  // Rows top to bottom, three bits each (4 = left column).
  static const uint8_t kDigits[10][5] = {
      {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
      {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}};
  static const uint8_t kColon[5] = {0, 2, 0, 2, 0}, kDash[5] = {0, 0, 7, 0, 0},
                       kDot[5] = {0, 0, 0, 0, 2}, kSlash[5] = {1, 1, 2, 4, 4};
  if (scale < 1) scale = 1;
  int x = x0;
  // Each character advances the pen by four scaled columns, three of glyph and one of gap; an
  // unknown character hits continue, which still runs the advance, so it leaves a blank.
  for (const char* c = text; *c; ++c, x += 4 * scale) {
    const uint8_t* glyph = nullptr;
    if (*c >= '0' && *c <= '9')
      glyph = kDigits[*c - '0'];
    else if (*c == ':')
      glyph = kColon;
    else if (*c == '-')
      glyph = kDash;
    else if (*c == '.')
      glyph = kDot;
    else if (*c == '/')
      glyph = kSlash;
    if (!glyph) continue;
    for (int row = 0; row < 5; ++row) {
      for (int col = 0; col < 3; ++col) {
        // Bit 4 is column 0, so 4 >> col tests the columns left to right.
        if (!(glyph[row] & (4 >> col))) continue;
        for (int dy = 0; dy < scale; ++dy) {
          // Glyph row 0 is the top, but y counts from the bottom, so row 0 lands highest, at y0 +
          // 4 * scale.
          int y = y0 + (4 - row) * scale + dy;
          if (y < 0 || y >= height) continue;
          for (int dx = 0; dx < scale; ++dx) {
            int xx = x + col * scale + dx;
            if (xx < 0 || xx >= width) continue;
            uint8_t* p = bgr + 3 * (static_cast<size_t>(y) * width + xx);
            p[0] = p[1] = p[2] = level;
          }
        }
      }
    }
  }
}

}  // namespace kv2::synth
