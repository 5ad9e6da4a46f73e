/*
 * Encodes a station position as five 32-bit fields and decodes it again. scramblePosition scales
 * each offset coordinate into an integer code, masks it with successive outputs of a MaskGenerator
 * seeded by the key, and appends a masked sum. unscramblePosition replays the same generator from
 * field[0], removes the masks and rejects input whose sum does not match. Both sides must be given
 * the same angle and altAngle, because those set the scale.
 */
#include "reports/position_scrambler.h"

#include <cmath>

namespace kv2 {

namespace {

constexpr double kLngOffset = 360.0;
constexpr double kLatOffset = 90.0;
constexpr double kAltOffset = 1000.0;
constexpr double kLargestCode = 4.0e9;

// The mask generator: a linear congruential generator of its own, so the
// codes do not depend on the program's generator beyond the key.
struct MaskGenerator {
  std::uint32_t state;
  std::uint32_t next() {
    // Both sides draw masks in the same order: longitude, latitude, altitude, then the sum.
    state = state * 22695477u + 12345u;
    return state ^ (state >> 15);
  }
};

// The scale runs from 1000 up to just under 2000 with the angle's place within a turn: 0 or 360
// gives 1000, 180 gives 1500, and a non-finite angle gives 1000.
double scaleOf(double angle) {
  if (!std::isfinite(angle)) return 1000.0;
  return 1000.0 * (1.0 + std::fmod(std::fabs(angle), 360.0) / 360.0);
}

// The offsets make ordinary coordinates positive, so longitude -180 at scale 1000 becomes 180000.
// Results at or below zero become 0 and results above 4e9 are capped, and neither case decodes to
// the original value.
std::uint32_t codeOf(double value, double offset, double scale) {
  double scaled = (value + offset) * scale;
  if (!(scaled > 0)) return 0;  // negative or not a number
  if (scaled > kLargestCode) scaled = kLargestCode;
  return static_cast<std::uint32_t>(scaled);
}

}  // namespace

ScrambledPosition scramblePosition(std::uint32_t key, double lng, double lat, double alt,
                                   double angle, double altAngle) {
  const double scale = scaleOf(angle);
  const std::uint32_t codes[3] = {codeOf(lng, kLngOffset, scale), codeOf(lat, kLatOffset, scale),
                                  codeOf(alt, kAltOffset, scaleOf(altAngle))};
  MaskGenerator masks{key};
  ScrambledPosition out;
  out.field[0] = key;
  for (int i = 0; i < 3; ++i) out.field[1 + i] = codes[i] ^ masks.next();
  // The sum wraps modulo 2^32, and unscramblePosition reproduces that wrapped sum exactly.
  out.field[4] = (codes[0] + codes[1] + codes[2]) ^ masks.next();
  return out;
}

bool unscramblePosition(const ScrambledPosition& scrambled, double angle, double altAngle,
                        double* lng, double* lat, double* alt) {
  MaskGenerator masks{scrambled.field[0]};
  std::uint32_t codes[3];
  for (int i = 0; i < 3; ++i) codes[i] = scrambled.field[1 + i] ^ masks.next();
  if (((codes[0] + codes[1] + codes[2]) ^ masks.next()) != scrambled.field[4]) return false;
  const double scale = scaleOf(angle);
  *lng = codes[0] / scale - kLngOffset;
  *lat = codes[1] / scale - kLatOffset;
  *alt = codes[2] / scaleOf(altAngle) - kAltOffset;
  return true;
}

}  // namespace kv2
