// The replay cache is cleaned only where the program made it: a directory
// without its marker, or one that holds clips, keeps every file.
#include "video/replay_cache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/recording_ui.h"
#include "video/replay_thread.h"

namespace kv2 {
namespace {

namespace fs = std::filesystem;

TEST(ReplayCache, CleaningDeletesOnlyCopiesInADirectoryTheProgramMadeItsCache) {
  struct Case {
    const char* what;
    bool marker;
    const char* extra;  // one more file, a clip's record when set
    int deleted;
  };
  const Case cases[] = {
      {"the program's cache", true, nullptr, 2},
      {"a directory never used as the cache", false, nullptr, 0},
      {"a clip directory, even with the marker", true, "M20241213_001122.xml", 0},
      {"a directory with an analysis record", true, "M20241213_001122A.XML", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    for (const char* name : {"M20241213_001122.avi", "M2", "M1_other.avi", "m2_lower.avi"})
      test::writeFile(dir.file(name), "x");
    fs::create_directory(dir.file("M2dir"));
    if (c.marker) test::writeFile(dir.file(kReplayCacheMarker), "");
    if (c.extra) test::writeFile(dir.file(c.extra), "<record/>");
    EXPECT_EQ(deleteReplayCacheCopies(dir.path()), c.deleted);
    EXPECT_EQ(fs::exists(dir.file("M20241213_001122.avi")), c.deleted == 0);
    EXPECT_EQ(fs::exists(dir.file("M2")), c.deleted == 0);
    EXPECT_TRUE(fs::exists(dir.file("M1_other.avi")));
    EXPECT_TRUE(fs::exists(dir.file("m2_lower.avi")));
    EXPECT_TRUE(fs::is_directory(dir.file("M2dir")));
  }
  EXPECT_EQ(deleteReplayCacheCopies(""), 0);
  EXPECT_EQ(deleteReplayCacheCopies("/nonexistent/kv2/cache"), 0);
}

// A cache directory set to a clip directory is refused (said once) and the
// clip replays from its own place; nothing is copied there.
TEST(ReplayCache, AClipDirectoryIsNeverUsedAsTheCache) {
  test::ScopedRecordingUi ui;
  test::TempDir dir;
  fs::create_directory(dir.file("night"));
  fs::create_directory(dir.file("other"));
  test::writeFile(dir.file("night/M20240101_010101.xml"), "<record/>");
  test::writeFile(dir.file("other/M20240101_020202.avi"), "clip bytes");
  CReplayThread replay;
  replay.cacheDirectory = dir.file("night");
  replay.clipVideoPath = dir.file("other/M20240101_020202.avi");
  replay.chooseReplayPath();
  EXPECT_EQ(replay.replayPath, replay.clipVideoPath);
  replay.chooseReplayPath();
  EXPECT_FALSE(fs::exists(dir.file("night/M20240101_020202.avi")));
  EXPECT_FALSE(fs::exists(dir.file(std::string("night/") + kReplayCacheMarker)));
  EXPECT_EQ(ui.ui.messages.size(), 1u);

  // A real cache gets the marker with the first copy, and is cleaned.
  fs::create_directory(dir.file("cache"));
  replay.cacheDirectory = dir.file("cache");
  replay.chooseReplayPath();
  EXPECT_EQ(replay.replayPath, dir.file("cache/M20240101_020202.avi"));
  EXPECT_TRUE(fs::exists(dir.file(std::string("cache/") + kReplayCacheMarker)));
  EXPECT_EQ(deleteReplayCacheCopies(dir.file("cache")), 1);
}

}  // namespace
}  // namespace kv2
