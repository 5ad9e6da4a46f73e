/*
 * Supplies the generator's reproducible random numbers. Pcg32 steps a 64-bit linear congruential
 * state and permutes the old state into each 32-bit output; uniform, range and normal are built
 * only on next(), so every value depends on the seed, the stream and how many draws came before.
 * normalQuantileTable serves per-pixel noise, and deriveSeed mixes a seed with a label into a
 * fresh seed.
 */
#include "tools/synth/synth_rng.h"

#include <cmath>
#include <vector>

namespace kv2::synth {

Pcg32::Pcg32(uint64_t seed, uint64_t stream) {
  // The increment is forced odd, which the generator needs for its full period.
  inc_ = (stream << 1u) | 1u;
  next();
  state_ += seed;
  next();
}

uint32_t Pcg32::next() {
  uint64_t old = state_;
  state_ = old * 6364136223846793005ULL + inc_;
  uint32_t xorShifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
  uint32_t rot = static_cast<uint32_t>(old >> 59u);
  return (xorShifted >> rot) | (xorShifted << ((32u - rot) & 31u));
}

double Pcg32::uniform() {
  // 53 random bits from two draws.
  uint64_t a = next() >> 5;
  uint64_t b = next() >> 6;
  return (static_cast<double>(a) * 67108864.0 + static_cast<double>(b)) / 9007199254740992.0;
}

int Pcg32::range(int lo, int hi) {
  if (hi <= lo) return lo;
  uint32_t span = static_cast<uint32_t>(hi - lo) + 1u;
  // The top 32 bits of draw * span fall in 0..span-1 without a division; range(0, 9) has span 10.
  return lo + static_cast<int>(static_cast<uint64_t>(next()) * span >> 32);
}

double Pcg32::normal() {
  double u1 = uniform();
  double u2 = uniform();
  // Guards log(0); the second Box-Muller value is dropped, so each call costs four draws.
  if (u1 < 1e-300) u1 = 1e-300;
  return std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
}

namespace {

// Inverse of the standard normal distribution (Acklam's rational
// approximation, relative error below 1.2e-9).
double normalQuantile(double p) {
  static const double a[] = {-3.969683028665376e+01, 2.209460984245205e+02,  -2.759285104469687e+02,
                             1.383577518672690e+02,  -3.066479806614716e+01, 2.506628277459239e+00};
  static const double b[] = {-5.447609879822406e+01, 1.615858368580409e+02, -1.556989798598866e+02,
                             6.680131188771972e+01, -1.328068155288572e+01};
  static const double c[] = {-7.784894002430293e-03, -3.223964580411365e-01, -2.400758277161838e+00,
                             -2.549732539343734e+00, 4.374664141464968e+00,  2.938163982698783e+00};
  static const double d[] = {7.784695709041462e-03, 3.224671290700398e-01, 2.445134137142996e+00,
                             3.754408661907416e+00};
  const double low = 0.02425;
  if (p < low) {
    double q = std::sqrt(-2 * std::log(p));
    return (((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
           ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1);
  }
  if (p > 1 - low) {
    double q = std::sqrt(-2 * std::log(1 - p));
    return -(((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
           ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1);
  }
  double q = p - 0.5;
  double r = q * q;
  return (((((a[0] * r + a[1]) * r + a[2]) * r + a[3]) * r + a[4]) * r + a[5]) * q /
         (((((b[0] * r + b[1]) * r + b[2]) * r + b[3]) * r + b[4]) * r + 1);
}

}  // namespace

const float* normalQuantileTable() {
  static const std::vector<float> table = [] {
    std::vector<float> t(65536);
    // Taking each bin's middle probability, (i + 0.5) / 65536, keeps p off 0 and 1, so every entry
    // is finite.
    for (int i = 0; i < 65536; ++i) t[i] = static_cast<float>(normalQuantile((i + 0.5) / 65536.0));
    return t;
  }();
  return table.data();
}

uint64_t deriveSeed(uint64_t seed, uint64_t label) {
  // splitmix64 of the pair
  uint64_t z = seed + 0x9E3779B97F4A7C15ULL * (label + 1);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

}  // namespace kv2::synth
