// The picture side of the generator: a float canvas of the frame in the
// system's layout (row 0 at the bottom), Gaussian star and object stamps,
// the sky and ground, per-pixel noise and the 8-bit frame with saturation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/synth/synth_rng.h"

namespace kv2::synth {

// Summed grey level of a point source of a magnitude (linear camera
// response; the picture saturates at 255).
double fluxOfMagnitude(double mag);
constexpr double kZeroPointMag = 8.7;  // magnitude that sums to 1 grey level

class Canvas {
 public:
  Canvas(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  float* data() { return pix_.data(); }
  const float* data() const { return pix_.data(); }
  float& at(int x, int y) { return pix_[static_cast<size_t>(y) * width_ + x]; }

  // Adds a Gaussian spot of total `flux` centred at (x, y). rowParity -1
  // touches every row, 0 or 1 only rows of that parity (one field). Rows
  // below `floor[x]` (the ground) are left alone when floor is given.
  // Returns the largest value added to one pixel.
  float addGaussian(double x, double y, double sigma, double flux, int rowParity = -1,
                    const std::vector<int>* floor = nullptr,
                    std::vector<uint8_t>* touched = nullptr, float touchLevel = 0);

 private:
  int width_, height_;
  std::vector<float> pix_;
};

// frame = base + sigma * normal deviate per pixel.
void addNoise(const float* base, const float* sigma, float* out, size_t count, Pcg32& rng);

// Rounds the canvas to grey bytes (0..255) into a blue-green-red frame.
void toBgr(const float* canvas, size_t count, uint8_t* bgr);

// Writes text into a blue-green-red frame in a 3 x 5 pixel font enlarged by
// `scale`, its bottom-left corner at (x0, y0) (y counted from the bottom row),
// as the capture program stamps its time into the picture. Digits, ':', '-',
// '.', '/' and blanks; other characters are left out. Clipped to the frame.
void drawStamp(uint8_t* bgr, int width, int height, int x0, int y0, int scale, const char* text,
               uint8_t level);

}  // namespace kv2::synth
