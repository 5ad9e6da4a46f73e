// Settings keys set from text: each kind's values, the ranges of the keys
// the pages' editors edit, and that a refused value changes nothing.
#include "core/storage/setting_values.h"

#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>

#include "core/storage/editor_limits.h"
#include "core/storage/profile_editors.h"
#include "core/storage/settings.h"

namespace kv2 {
namespace {

struct SetCase {
  const char* key;
  const char* text;
  const char* stored;  // null: refused
};

// Sets each case on fresh defaults: a stored value reads back as stored, a
// refused one leaves the key as it was and the reason names the key.
void expectSetting(std::span<const SetCase> cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " = '" + c.text + "'");
    auto settings = std::make_unique<Settings>();
    setSettingsDefaults(*settings, "/home", "/home");
    const SettingKey* key = findSettingKey(c.key);
    ASSERT_NE(key, nullptr);
    const std::string before = settingValueText(*settings, *key);
    std::string error;
    const bool stored = setSettingFromText(*settings, *key, c.text, &error);
    EXPECT_EQ(stored, c.stored != nullptr) << error;
    if (c.stored) {
      EXPECT_EQ(settingValueText(*settings, *key), c.stored);
    } else {
      EXPECT_EQ(settingValueText(*settings, *key), before);
      EXPECT_NE(error.find(settingKeyName(*key)), std::string::npos) << error;
      EXPECT_NE(error.find(c.text), std::string::npos) << error;
    }
  }
}

TEST(SettingValues, TextIsCheckedAgainstTheKeysKindAndRange) {
  const SetCase cases[] = {
      {"AP.p_tz", "32400", "32400"},  {"AP.p_tz", "+3600", "3600"},
      {"AP.p_tz", "86401", nullptr},  {"AP.p_tz", "1.5", nullptr},
      {"AP.p_tz", " 5", nullptr},     {"AP.p_tz", "99999999999", nullptr},
      {"AP.p_tz ", "0", "0"},         {"AP.p_lat", "-90", "-90"},
      {"AP.p_lat", "90.5", nullptr},  {"AP.p_lat", "nan", nullptr},
      {"AP.p_lat", "inf", nullptr},   {"AP.p_lat", "", nullptr},
      {"AP.p_az", "1e2", "100"},      {"AP.p_rot", "200", "-160"},
      {"AP.p_rot", "540", "180"},     {"AP.p_rot", "541", nullptr},
      {"AP.p_rot", "-181", nullptr},  {"AP.a_pos", "1", "1"},
      {"AP.a_pos", "2", nullptr},     {"AP.p_k2ON", "-1", nullptr},
      {"AP.maxl", "256", nullptr},    {"AP.minl", "0", nullptr},
      {"AP.p_head", "-7", "-7"},  // no editor: any whole number
      {"AP.p_lid", "Tokyo", "Tokyo"}, {"AP.p_lid", "two\nlines", nullptr},
  };
  expectSetting(cases);
}

// The keys of the other pages' editors and the field of view, whose 0 put
// every object at the image centre.
TEST(SettingValues, EveryEditorsLimitsHoldFromText) {
  const SetCase cases[] = {
      {"AP.m_slev", "-5", nullptr},  {"AP.m_slev", "1e20", nullptr},
      {"AP.m_slev", "512", "512"},   {"AP.u_trimhead", "-50", nullptr},
      {"AP.u_trimhead", "10", "10"}, {"AP.u_trimmag", "10.5", nullptr},
      {"AP.days", "-7", nullptr},    {"AP.t_days", "16", nullptr},
      {"AP.p_vx", "0", nullptr},     {"AP.p_vx", "1", "1"},
  };
  expectSetting(cases);
}

TEST(SettingValues, LongTextsAndUnknownKeysAreRefused) {
  auto settings = std::make_unique<Settings>();
  const SettingKey* lid = findSettingKey("AP.p_lid");
  ASSERT_NE(lid, nullptr);
  std::string error;
  EXPECT_TRUE(setSettingFromText(*settings, *lid, std::string(255, 'x'), &error));
  EXPECT_FALSE(setSettingFromText(*settings, *lid, std::string(256, 'y'), &error));
  EXPECT_EQ(settingValueText(*settings, *lid), std::string(255, 'x'));
  EXPECT_EQ(findSettingKey("AP.nokey"), nullptr);
  EXPECT_EQ(findSettingKey(""), nullptr);
}

// Every limit of another page's editors names a settings key that is a
// number, and the program's own defaults lie within every limit.
TEST(SettingValues, EditorLimitsNameNumberKeysAndHoldTheDefaults) {
  for (const EditorLimits& limits : pageEditorLimits()) {
    SCOPED_TRACE(limits.key);
    const SettingKey* key = findSettingKey(limits.key);
    ASSERT_NE(key, nullptr);
    EXPECT_NE(key->type, SettingType::Text);
    EXPECT_LT(limits.min, limits.max);
  }
  auto settings = std::make_unique<Settings>();
  setSettingsDefaults(*settings, "/home", "/home");
  for (const SettingKey& key : settingsKeys()) {
    SettingRange range{};
    if (!settingRange(key, &range)) continue;
    SCOPED_TRACE(key.key);
    const double value = std::stod(settingValueText(*settings, key));
    EXPECT_GE(value, range.min);
    EXPECT_LE(value, range.max);
  }
}

// Every editor but the two frame overrides edits a settings key of its kind.
TEST(SettingValues, EveryProfileEditorNamesAKeyOfItsKind) {
  for (const ProfileEditor& editor : profileEditors()) {
    SCOPED_TRACE(editor.caption);
    if (!editor.key) continue;
    const SettingKey* key = findSettingKey(editor.key);
    ASSERT_NE(key, nullptr);
    const SettingType expected = editor.kind == EditorKind::Text    ? SettingType::Text
                                 : editor.kind == EditorKind::Float ? SettingType::Float32
                                                                    : SettingType::Int32;
    EXPECT_EQ(key->type, expected);
    if (editor.flagKey) {
      EXPECT_NE(findSettingKey(editor.flagKey), nullptr);
    }
  }
}

}  // namespace
}  // namespace kv2
