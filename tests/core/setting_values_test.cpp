// Settings keys set from text: each kind's values, the ranges of the keys
// the profile page edits, and that a refused value changes nothing.
#include "core/storage/setting_values.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/storage/profile_editors.h"
#include "core/storage/settings.h"

namespace kv2 {
namespace {

TEST(SettingValues, TextIsCheckedAgainstTheKeysKindAndRange) {
  const struct {
    const char* key;
    const char* text;
    const char* stored;  // null: refused
  } cases[] = {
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
      {"AP.days", "-7", "-7"},  // no range known: any whole number
      {"AP.p_lid", "Tokyo", "Tokyo"}, {"AP.p_lid", "two\nlines", nullptr},
  };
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
    }
  }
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
