// A minimal JSON reader for the truth files in the tests.
#pragma once

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kv2::test {

// Only the member matching type carries meaning; an object's keys are kept sorted by the map.
struct JsonValue {
  enum Type { Null, Bool, Number, String, Array, Object } type = Null;
  bool b = false;
  double n = 0;
  std::string s;
  std::vector<JsonValue> items;
  std::map<std::string, JsonValue> fields;

  // A missing key returns a static Null value, so lookups can be chained without checks, e.g.
  // v["a"]["b"].
  const JsonValue& operator[](const std::string& key) const {
    static const JsonValue none;
    auto it = fields.find(key);
    return it == fields.end() ? none : it->second;
  }
  bool has(const std::string& key) const { return fields.count(key) != 0; }
};

class JsonParser {
 public:
  // Holds a reference to text, which must outlive the parser.
  explicit JsonParser(const std::string& text) : t_(text) {}
  // Succeeds only when one value plus trailing whitespace uses up the whole text, so "1 2" fails.
  bool parse(JsonValue& out) {
    if (!value(out)) return false;
    skip();
    return p_ == t_.size();
  }

 private:
  void skip() {
    while (p_ < t_.size() && (t_[p_] == ' ' || t_[p_] == '\n' || t_[p_] == '\t' || t_[p_] == '\r'))
      ++p_;
  }
  bool literal(const char* word) {
    size_t n = std::char_traits<char>::length(word);
    if (t_.compare(p_, n, word) != 0) return false;
    p_ += n;
    return true;
  }
  bool string(std::string& out) {
    if (p_ >= t_.size() || t_[p_] != '"') return false;
    ++p_;
    while (p_ < t_.size() && t_[p_] != '"') {
      if (t_[p_] == '\\') {
        if (++p_ >= t_.size()) return false;
        if (t_[p_] == 'u') {
          if (p_ + 4 >= t_.size()) return false;
          out += static_cast<char>(std::strtol(t_.substr(p_ + 1, 4).c_str(), nullptr, 16));
          p_ += 5;
          continue;
        }
      }
      out += t_[p_++];
    }
    if (p_ >= t_.size()) return false;
    ++p_;
    return true;
  }
  // The first non-space character picks the kind; true, false and null are tried before a number.
  bool value(JsonValue& v) {
    skip();
    if (p_ >= t_.size()) return false;
    char c = t_[p_];
    if (c == '{') {
      v.type = JsonValue::Object;
      ++p_;
      skip();
      if (p_ < t_.size() && t_[p_] == '}') return ++p_, true;
      while (true) {
        skip();
        std::string key;
        if (!string(key)) return false;
        skip();
        if (p_ >= t_.size() || t_[p_] != ':') return false;
        ++p_;
        if (!value(v.fields[key])) return false;
        skip();
        if (p_ < t_.size() && t_[p_] == ',') {
          ++p_;
          continue;
        }
        if (p_ < t_.size() && t_[p_] == '}') return ++p_, true;
        return false;
      }
    }
    if (c == '[') {
      v.type = JsonValue::Array;
      ++p_;
      skip();
      if (p_ < t_.size() && t_[p_] == ']') return ++p_, true;
      while (true) {
        v.items.emplace_back();
        if (!value(v.items.back())) return false;
        skip();
        if (p_ < t_.size() && t_[p_] == ',') {
          ++p_;
          continue;
        }
        if (p_ < t_.size() && t_[p_] == ']') return ++p_, true;
        return false;
      }
    }
    if (c == '"') {
      v.type = JsonValue::String;
      return string(v.s);
    }
    if (literal("true")) return v.type = JsonValue::Bool, v.b = true, true;
    if (literal("false")) return v.type = JsonValue::Bool, true;
    if (literal("null")) return v.type = JsonValue::Null, true;
    char* end = nullptr;
    // Reading from c_str() lets strtod stop at the string's terminator; p_ then moves to where it
    // stopped.
    v.n = std::strtod(t_.c_str() + p_, &end);
    if (end == t_.c_str() + p_) return false;
    v.type = JsonValue::Number;
    p_ = static_cast<size_t>(end - t_.c_str());
    return true;
  }

  const std::string& t_;
  size_t p_ = 0;
};

}  // namespace kv2::test
