// Numbers for the truth files: rounded to a fixed number of decimals, so a
// seed gives the same bytes every time and the files stay readable.
#pragma once

#include <nlohmann/json.hpp>

namespace kv2::synth {

using TruthJson = nlohmann::ordered_json;

// v rounded to the given decimals (null when not finite; never "-0").
TruthJson rounded(double v, int decimals = 6);

}  // namespace kv2::synth
