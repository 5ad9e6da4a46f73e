/*
 * Converts the values of the settings keys to and from text, checking each against its kind and
 * range. findSettingKey finds a key in the table from settingsKeys, and settingRange looks up its
 * limits. setSettingFromText parses the text, checks it and only then copies it into the member
 * the key's field accessor points to. settingValueText reads that member back by the key's type.
 * Numbers move by memcpy because the accessor hands out an untyped pointer.
 */
#include "core/storage/setting_values.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/storage/editor_limits.h"
#include "core/storage/profile_editors.h"

namespace kv2 {

namespace {

// The on/off keys: adjust flags, the check boxes of the profile page and the
// automatic calibration switches.
constexpr const char* kSwitchKeys[] = {
    "AP.p_vxON", "AP.p_yxON",  "AP.p_dxON", "AP.p_dyON", "AP.p_k4ON", "AP.p_k3ON",
    "AP.p_k2ON", "AP.p_inter", "AP.p_bbf",  "AP.autodl", "AP.a_pos",  "AP.a_M",
};

// Drops only trailing spaces, so the stored "AP.p_tz " becomes "AP.p_tz", the form users write and
// the editor tables use.
std::string trimmed(const char* stored) {
  std::string name = stored;
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

std::string quoted(const std::string& text) { return "'" + text + "'"; }

// from_chars takes no leading '+', so one is skipped here. The whole text must be used: "12x" and
// "" fail, and a value beyond int32 fails on result_out_of_range.
bool parseInt(const std::string& text, int32_t* out) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  if (begin != end && *begin == '+') ++begin;
  const auto [at, ec] = std::from_chars(begin, end, *out);
  return !text.empty() && ec == std::errc() && at == end;
}

// Same rules as parseInt. The text "inf" or "nan" parses, but isfinite turns it away.
bool parseFloat(const std::string& text, float* out) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  if (begin != end && *begin == '+') ++begin;
  const auto [at, ec] = std::from_chars(begin, end, *out);
  return !text.empty() && ec == std::errc() && at == end && std::isfinite(*out);
}

// Gives the shortest text that reads back to the same double, for the limits in error messages.
std::string numberText(double value) {
  char text[32];
  const auto [at, ec] = std::to_chars(text, text + sizeof text, value);
  return ec == std::errc() ? std::string(text, at) : std::string("?");
}

}  // namespace

// Scans the table in order and returns the first key that matches either its stored name or its
// trimmed name. "AP.p_tz" therefore finds "AP.p_tz ".
const SettingKey* findSettingKey(std::string_view name) {
  if (name.empty()) return nullptr;
  for (const SettingKey& key : settingsKeys()) {
    if (name == key.key || name == trimmed(key.key)) return &key;
  }
  return nullptr;
}

std::string settingKeyName(const SettingKey& key) { return trimmed(key.key); }

// The profile editors are checked first, then the other pages' limits, then the on/off keys, and
// the first match wins. On false, *range is left as it was.
bool settingRange(const SettingKey& key, SettingRange* range) {
  if (key.type == SettingType::Text) return false;
  const std::string name = trimmed(key.key);
  for (const ProfileEditor& editor : profileEditors()) {
    if (editor.key && name == editor.key) {
      *range = {editor.min, editor.max};
      return true;
    }
  }
  for (const EditorLimits& limits : pageEditorLimits()) {
    if (name == limits.key) {
      *range = {limits.min, limits.max};
      return true;
    }
  }
  for (const char* flag : kSwitchKeys) {
    if (name == flag) {
      *range = {0, 1};
      return true;
    }
  }
  return false;
}

// Every refusal returns before the memcpy, so a failed call leaves the settings unchanged. The
// message is written only when error is not null.
bool setSettingFromText(Settings& settings, const SettingKey& key, const std::string& text,
                        std::string* error) {
  const std::string name = trimmed(key.key);
  SettingRange range{};
  const bool ranged = settingRange(key, &range);
  auto refuse = [&](const std::string& why) {
    if (error) *error = quoted(text) + " is no value for " + name + ": " + why;
    return false;
  };
  auto outside = [&]() {
    return refuse("it must lie from " + numberText(range.min) + " to " + numberText(range.max));
  };
  void* field = key.field(settings);
  switch (key.type) {
    case SettingType::Int32: {
      int32_t value = 0;
      if (!parseInt(text, &value)) return refuse("it takes a whole number");
      if (ranged && (value < range.min || value > range.max)) return outside();
      std::memcpy(field, &value, sizeof value);
      return true;
    }
    case SettingType::Float32: {
      float value = 0;
      if (!parseFloat(text, &value)) return refuse("it takes a number");
      // The rotation editor turns an angle above 180 degrees into the range.
      if (name == "AP.p_rot" && value > 180.0f && value <= 540.0f) value -= 360.0f;
      // The rotation is folded before the range check, so 200 becomes -160 and is then checked.
      // 541 is not folded and fails against the range.
      if (ranged && (value < range.min || value > range.max)) return outside();
      std::memcpy(field, &value, sizeof value);
      return true;
    }
    case SettingType::Text:
      // The capacity counts the terminating zero, so a 256-byte key takes at most 255 characters.
      if (text.size() + 1 > static_cast<std::size_t>(key.capacity))
        return refuse("it takes at most " + std::to_string(key.capacity - 1) + " characters");
      if (text.find('\n') != std::string::npos || text.find('\r') != std::string::npos)
        return refuse("it takes one line");
      // Copies the text with its zero. The bytes after it keep their old contents.
      std::memcpy(field, text.c_str(), text.size() + 1);
      return true;
  }
  // Reached only when key.type holds a value outside the enum.
  return refuse("unknown kind");
}

std::string settingValueText(const Settings& settings, const SettingKey& key) {
  // The field table takes a mutable block; nothing is written here.
  void* field = key.field(const_cast<Settings&>(settings));
  switch (key.type) {
    case SettingType::Int32: {
      int32_t value = 0;
      std::memcpy(&value, field, sizeof value);
      return std::to_string(value);
    }
    case SettingType::Float32: {
      float value = 0;
      std::memcpy(&value, field, sizeof value);
      char text[32];
      const auto [at, ec] = std::to_chars(text, text + sizeof text, value);
      return ec == std::errc() ? std::string(text, at) : std::string("?");
    }
    case SettingType::Text: {
      const char* text = static_cast<const char*>(field);
      // strnlen stops at the capacity, so a buffer with no zero is not read past its end.
      return std::string(text, strnlen(text, static_cast<std::size_t>(key.capacity)));
    }
  }
  // Reached only for a type outside the enum.
  return {};
}

}  // namespace kv2
