// The generator's own random numbers: a PCG32 stream and a table-driven
// normal deviate. Library distributions differ between standard library
// versions, so a clip set made from one seed must not depend on them.
#pragma once

#include <cstdint>

namespace kv2::synth {

class Pcg32 {
 public:
  explicit Pcg32(uint64_t seed, uint64_t stream = 54);

  uint32_t next();
  // Uniform in [0, 1).
  double uniform();
  // Uniform in [lo, hi).
  double uniform(double lo, double hi) { return lo + (hi - lo) * uniform(); }
  // Integer in [lo, hi] (both included).
  int range(int lo, int hi);
  // Standard normal deviate (Box-Muller on this stream's uniforms).
  double normal();

 private:
  uint64_t state_ = 0;
  uint64_t inc_ = 0;
};

// A fast standard normal deviate from a 16-bit index: the table holds the
// normal quantiles of 65,536 equal-probability bins. Used for per-pixel noise,
// where a transcendental call per pixel would dominate the frame time.
const float* normalQuantileTable();

// Mixes a seed and a label into a new seed, so each clip of a set has its own
// independent stream whatever the other clips draw.
uint64_t deriveSeed(uint64_t seed, uint64_t label);

}  // namespace kv2::synth
