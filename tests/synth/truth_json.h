// Reads the synthetic clips' truth files in the tests.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace kv2::test {

using JsonValue = nlohmann::json;

// The truth file's text as JSON; false when it is not valid JSON.
inline bool parseTruth(const std::string& text, JsonValue& out) {
  out = JsonValue::parse(text, nullptr, false);
  return !out.is_discarded();
}

}  // namespace kv2::test
