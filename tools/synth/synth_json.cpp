#include "tools/synth/synth_json.h"

#include <cmath>
#include <cstdio>

namespace kv2::synth {

namespace {
std::string quoted(const std::string& s) {
  std::string r = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      r += '\\';
      r += static_cast<char>(c);
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      r += buf;
    } else {
      r += static_cast<char>(c);
    }
  }
  return r + "\"";
}
}  // namespace

void JsonWriter::prefix(const char* key) {
  if (!hasItem_.empty()) {
    if (hasItem_.back()) out_ += ',';
    hasItem_.back() = true;
    out_ += '\n';
    out_.append(hasItem_.size() * 2, ' ');
  }
  if (key) out_ += quoted(key) + ": ";
}

JsonWriter& JsonWriter::beginObject(const char* key) {
  prefix(key);
  out_ += '{';
  hasItem_.push_back(false);
  return *this;
}

JsonWriter& JsonWriter::endObject() {
  bool any = hasItem_.back();
  hasItem_.pop_back();
  if (any) {
    out_ += '\n';
    out_.append(hasItem_.size() * 2, ' ');
  }
  out_ += '}';
  if (hasItem_.empty()) out_ += '\n';
  return *this;
}

JsonWriter& JsonWriter::beginArray(const char* key) {
  prefix(key);
  out_ += '[';
  hasItem_.push_back(false);
  return *this;
}

JsonWriter& JsonWriter::endArray() {
  bool any = hasItem_.back();
  hasItem_.pop_back();
  if (any) {
    out_ += '\n';
    out_.append(hasItem_.size() * 2, ' ');
  }
  out_ += ']';
  return *this;
}

JsonWriter& JsonWriter::number(const char* key, double v, int decimals) {
  prefix(key);
  if (!std::isfinite(v)) {
    out_ += "null";
    return *this;
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  // "-0.000" reads as zero; keep the text plain.
  std::string t = buf;
  if (t[0] == '-' && t.find_first_not_of("-0.") == std::string::npos) t.erase(0, 1);
  out_ += t;
  return *this;
}

JsonWriter& JsonWriter::integer(const char* key, long long v) {
  prefix(key);
  out_ += std::to_string(v);
  return *this;
}

JsonWriter& JsonWriter::text(const char* key, const std::string& v) {
  prefix(key);
  out_ += quoted(v);
  return *this;
}

JsonWriter& JsonWriter::boolean(const char* key, bool v) {
  prefix(key);
  out_ += v ? "true" : "false";
  return *this;
}

JsonWriter& JsonWriter::null(const char* key) {
  prefix(key);
  out_ += "null";
  return *this;
}

}  // namespace kv2::synth
