// Settings keys read and written as text, with every value checked against
// its kind and, where the program gives it one, its range: what kv2cli
// settings and kv2cli profile set write, and what the profile page's
// editors store.
#pragma once

#include <string>
#include <string_view>

#include "core/storage/settings.h"

namespace kv2 {

// The settings key of that name; the trailing blank some keys are stored
// with may be left out. Null for an unknown name.
const SettingKey* findSettingKey(std::string_view name);

// The key's name as a user writes it (without the stored trailing blank).
std::string settingKeyName(const SettingKey& key);

// The closed range of a number key, when it has one: the limits of its
// editor (the profile page's, or another page's from pageEditorLimits), 0 to
// 1 for the on/off keys of the profile and the analysis.
struct SettingRange {
  double min;
  double max;
};
bool settingRange(const SettingKey& key, SettingRange* range);

// Checks text as a value of the key and stores it. A rotation above 180
// degrees is turned into the range first, as the rotation editor does.
// Returns false with the reason in *error (naming the key and the value)
// and the settings unchanged when the text is no value of the key's kind or
// lies outside its range.
bool setSettingFromText(Settings& settings, const SettingKey& key, const std::string& text,
                        std::string* error);

// The key's value as text: integers in decimal, floats in the shortest form
// that reads back to the same float, texts as they are.
std::string settingValueText(const Settings& settings, const SettingKey& key);

}  // namespace kv2
