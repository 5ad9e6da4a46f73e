// A fresh application state with the clip, object and directory tables, the
// default settings, a program directory and recorded messages, for the clip
// list, analysis record and profile file tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/app_state.h"
#include "core/clip_hooks.h"
#include "core/storage/cell_table.h"
#include "core/storage/settings.h"
#include "core/storage/string_pool.h"
#include "core/storage/table_schemas.h"
#include "tests/support/recording_ui.h"

namespace kv2::test {

class ClipStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetAppState();
    resetClipHooks();
    AppState& s = appState();
    s.programDir = home.path();
    setSettingsDefaults(s.settings, home.path(), home.path());
    PoolStore("initial str");
    s.clips = CreateTable(clipSchema);
    s.objects = CreateTable(objectSchema);
    s.clipDirs = CreateTable(clipDirectorySchema);
  }
  void TearDown() override {
    resetAppState();
    resetClipHooks();
  }

  AppState& state() { return appState(); }
  CKTABLE& clips() { return *appState().clips; }
  CKTABLE& objects() { return *appState().objects; }

  // Present clip lines in order.
  std::vector<int> clipLines() {
    std::vector<int> lines;
    for (int l = 0; l < clips().lineCount(); ++l)
      if (clips().IsLinePresent(l)) lines.push_back(l);
    return lines;
  }
  int clipNamed(const std::string& name) {
    for (int l : clipLines())
      if (name == clips().GetTextOrEmpty(l, ClipCol::clip_name)) return l;
    return -1;
  }

  ScopedRecordingUi ui;
  TempDir home;
};

}  // namespace kv2::test
