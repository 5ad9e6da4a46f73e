// Choosing the replay cache on the Uty page: a directory of clips is refused
// and the cache stays where it was; cancelling switches it off.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/app_state.h"
#include "core/uty_choices.h"
#include "tests/support/recording_ui.h"

namespace kv2 {
namespace {

TEST(ReplayCacheChoice, ADirectoryOfClipsIsRefusedAndTheCacheStays) {
  test::ScopedRecordingUi ui;
  test::TempDir dir;
  std::filesystem::create_directory(dir.file("cache"));
  std::filesystem::create_directory(dir.file("night"));
  test::writeFile(dir.file("night/M20240101_010101.avi"), "clip");
  AppState state;

  ui.ui.queueChoice(dir.file("cache"));
  EXPECT_EQ(ChooseCacheDirectory(state), 1);
  EXPECT_EQ(std::string(state.settings.u_cachedir), dir.file("cache"));

  ui.ui.queueChoice(dir.file("night"));
  EXPECT_EQ(ChooseCacheDirectory(state), 0);
  EXPECT_EQ(std::string(state.settings.u_cachedir), dir.file("cache"));
  ASSERT_EQ(ui.ui.messages.size(), 1u);
  EXPECT_NE(ui.ui.messages[0].find(dir.file("night")), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(dir.file("night/M20240101_010101.avi")));

  EXPECT_EQ(ChooseCacheDirectory(state), 0);  // cancelled
  EXPECT_STREQ(state.settings.u_cachedir, "");
}

}  // namespace
}  // namespace kv2
