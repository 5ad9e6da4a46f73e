// A small JSON text builder for the truth files: fixed number formats, so a
// seed gives the same bytes every time.
#pragma once

#include <string>
#include <vector>

namespace kv2::synth {

class JsonWriter {
 public:
  JsonWriter& beginObject(const char* key = nullptr);
  JsonWriter& endObject();
  JsonWriter& beginArray(const char* key = nullptr);
  JsonWriter& endArray();
  JsonWriter& number(const char* key, double v, int decimals = 6);
  JsonWriter& integer(const char* key, long long v);
  JsonWriter& text(const char* key, const std::string& v);
  JsonWriter& boolean(const char* key, bool v);
  JsonWriter& null(const char* key);
  const std::string& str() const { return out_; }

 private:
  void prefix(const char* key);
  std::string out_;
  std::vector<bool> hasItem_;
};

}  // namespace kv2::synth
