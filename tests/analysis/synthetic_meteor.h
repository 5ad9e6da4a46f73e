// A meteor moving at constant speed over a noisy sky, rendered frame by
// frame into 24-bit buffers in buffer row order, 25 frames a second.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace kv2::test {

constexpr int kSynthW = 320, kSynthH = 240;

// A meteor visible from t0 to t1 seconds, moving from p0 at v pixels a second.
struct Meteor {
  double t0, t1;
  double x0, y0, vx, vy;
  double x(double t) const { return x0 + vx * (t - t0); }
  double y(double t) const { return y0 + vy * (t - t0); }
};

// Renders frame j (1-based) of a 25 frames-a-second clip: each field row
// sees the meteor at its own time when interlaced.
inline std::vector<uint8_t> renderFrame(int j, const Meteor* m, int inter, int bbf,
                                        std::mt19937& rng) {
  std::normal_distribution<double> noise(40, 2);
  std::vector<uint8_t> bgr(3 * kSynthW * kSynthH);
  const int firstFieldParity = bbf ? 0 : 1;
  for (int y = 0; y < kSynthH; ++y) {
    double t;
    if (inter)
      t = (2 * j - 2 + ((y & 1) == firstFieldParity ? 0 : 1)) / 50.0;
    else
      t = (j - 1) / 25.0;
    const bool on = m && t >= m->t0 - 1e-9 && t <= m->t1 + 1e-9;
    for (int x = 0; x < kSynthW; ++x) {
      double v = noise(rng);
      if (on) {
        const double dx = x - m->x(t), dy = y - m->y(t);
        v += 150 * std::exp(-(dx * dx + dy * dy) / (2 * 1.2 * 1.2));
      }
      const uint8_t g = static_cast<uint8_t>(std::fmin(255, std::fmax(0, v)));
      uint8_t* p = &bgr[3 * (y * kSynthW + x)];
      p[0] = g / 2;
      p[1] = g;
      p[2] = g / 3;
    }
  }
  return bgr;
}

}  // namespace kv2::test
