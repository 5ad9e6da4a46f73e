/*
 * Quotes text as a compact JSON string through nlohmann::json, replacing invalid UTF-8 instead of
 * throwing.
 */
#include "app/cli/json_text.h"

#include <nlohmann/json.hpp>

namespace kv2::cli {

std::string jsonString(const std::string& text) {
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace kv2::cli
