// Text as a JSON string for kv2cli's --json outputs.
#pragma once

#include <string>

namespace kv2::cli {

// The quoted JSON string of text: quotes, backslashes and control characters
// escaped, and every byte that is not part of well-formed UTF-8 replaced by
// U+FFFD, so the output is valid JSON whatever a name or a message holds.
std::string jsonString(const std::string& text);

}  // namespace kv2::cli
