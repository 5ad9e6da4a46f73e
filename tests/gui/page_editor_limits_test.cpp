// The numeric editors of the pages and kv2cli settings keep one set of
// limits: every editor of a settings key clamps where settingRange says,
// and every limit of pageEditorLimits belongs to an editor.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/app_state.h"
#include "core/storage/editor_limits.h"
#include "core/storage/setting_values.h"
#include "core/storage/settings.h"
#include "tests/gui/qt_app.h"
#include "ui/k_dlg.h"
#include "ui/kd_edit.h"
#include "ui/main_window_settings.h"

namespace kv2 {
namespace {

TEST(PageEditorLimits, EveryEditorOfASettingKeepsTheLimitsTheCommandLineChecks) {
  MainWindowSettings windowSettings;
  CKDlg window(windowSettings);
  Settings& settings = appState().settings;
  const char* begin = reinterpret_cast<const char*>(&settings);
  const char* end = begin + sizeof settings;
  std::set<const void*> edited;
  for (const CKDEdit* edit : window.findChildren<CKDEdit*>()) {
    const CKDEditDef& def = edit->definition();
    const char* var = static_cast<const char*>(def.var);
    // Editors of the program's state or of a page's own value, such as the
    // time shift or the profile page's copies, have no settings key.
    if (!isNumberKind(def.kind) || var < begin || var >= end) continue;
    const SettingKey* key = nullptr;
    for (const SettingKey& each : settingsKeys())
      if (each.field(settings) == def.var) key = key ? key : &each;
    ASSERT_NE(key, nullptr) << (def.caption ? def.caption : "(no caption)");
    SCOPED_TRACE(key->key);
    SettingRange range{};
    ASSERT_TRUE(settingRange(*key, &range));
    EXPECT_EQ(def.min, range.min);
    EXPECT_EQ(def.max, range.max);
    edited.insert(def.var);
  }
  for (const EditorLimits& limits : pageEditorLimits()) {
    const SettingKey* key = findSettingKey(limits.key);
    ASSERT_NE(key, nullptr) << limits.key;
    EXPECT_TRUE(edited.count(key->field(settings))) << limits.key << " has no editor";
  }
}

}  // namespace
}  // namespace kv2
