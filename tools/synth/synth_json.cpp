/*
 * Rounds a double to a fixed count of decimals for the truth JSON, turning non-finite values into
 * null.
 */
#include "tools/synth/synth_json.h"

#include <cmath>

namespace kv2::synth {

TruthJson rounded(double v, int decimals) {
  if (!std::isfinite(v)) return nullptr;
  const double scale = std::pow(10.0, decimals);
  const double r = std::round(v * scale) / scale;
  return r == 0 ? 0.0 : r;
}

}  // namespace kv2::synth
