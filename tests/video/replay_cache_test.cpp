// The replay cache deletes only the copies the program made there, and never
// takes a directory of clips: a folder of videos, records or someone's notes
// keeps every file.
#include "video/replay_cache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/recording_ui.h"
#include "video/replay_thread.h"

namespace kv2 {
namespace {

namespace fs = std::filesystem;

std::string marker(const test::TempDir& dir) { return dir.file(kReplayCacheMarker); }

TEST(ReplayCache, CleaningDeletesOnlyTheCopiesTheMarkerLists) {
  struct Case {
    const char* what;
    bool listed;        // the copy is listed in the marker
    const char* extra;  // one more file in the directory, when set
    const char* extraContent;
    int deleted;
  };
  const Case cases[] = {
      {"the program's copy", true, nullptr, nullptr, 1},
      {"a copy's partial file goes with it", true, "M20241213_001122.avi.part", "xx", 1},
      {"a file the marker does not list", false, nullptr, nullptr, 0},
      {"a capture record: a clip directory", true, "M20241213_001122.xml", "<record/>", 0},
      {"an analysis record", true, "M20241213_001122A.XML", "<record/>", 0},
      {"a video the program did not copy", true, "M20241213_003344.wmv", "clip", 0},
      {"someone's notes stay and do not stop the cleaning", true, "M2 notes.txt", "notes", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    fs::create_directory(dir.file("M2dir"));
    ASSERT_TRUE(claimReplayCache(dir.path()));
    if (c.listed) {
      ASSERT_TRUE(recordReplayCacheCopy(dir.path(), "M20241213_001122.avi", 4));
    }
    test::writeFile(dir.file("M20241213_001122.avi"), "copy");
    for (const char* name : {"M2", "M1_other.avi.part", "m2_lower.txt"})
      test::writeFile(dir.file(name), "x");
    if (c.extra) test::writeFile(dir.file(c.extra), c.extraContent);

    EXPECT_EQ(deleteReplayCacheCopies(dir.path()), c.deleted);
    EXPECT_EQ(fs::exists(dir.file("M20241213_001122.avi")), c.deleted == 0);
    for (const char* name : {"M2", "M1_other.avi.part", "m2_lower.txt"})
      EXPECT_TRUE(fs::exists(dir.file(name))) << name;
    EXPECT_TRUE(fs::is_directory(dir.file("M2dir")));
    if (c.extra) {
      const bool partial = std::string(c.extra).ends_with(".part");
      EXPECT_EQ(fs::exists(dir.file(c.extra)), !partial);
    }
    EXPECT_TRUE(fs::exists(marker(dir)));
  }
  EXPECT_EQ(deleteReplayCacheCopies(""), 0);
  EXPECT_EQ(deleteReplayCacheCopies("/nonexistent/kv2/cache"), 0);
}

// What the marker lists is only a name: the file there is deleted only while
// it is still the copy, and a listed name never reaches outside the cache.
TEST(ReplayCache, AListedNameThatIsNoLongerTheCopyStays) {
  test::TempDir root;
  fs::create_directory(root.file("cache"));
  const std::string cache = root.file("cache");
  test::writeFile(root.file("outside.avi"), "outside");
  test::writeFile(root.file("cache/M1.avi"), "someone else's, longer");  // listed as 4 bytes
  fs::create_symlink(root.file("outside.avi"), root.file("cache/M2.avi"));
  test::writeFile(root.file(std::string("cache/") + kReplayCacheMarker),
                  "heading\ncopy 4 M1.avi\ncopy 7 M2.avi\ncopy 7 ../outside.avi\ncopy x M3.avi\n"
                  "copy 7 /tmp\n");
  EXPECT_EQ(deleteReplayCacheCopies(cache), 0);
  EXPECT_EQ(test::readFile(root.file("cache/M1.avi")), "someone else's, longer");
  EXPECT_TRUE(fs::is_symlink(root.file("cache/M2.avi")));
  EXPECT_EQ(test::readFile(root.file("outside.avi")), "outside");
  // Names that are not the program's copies any more leave the list, so a
  // later file under them is not taken for a copy either.
  EXPECT_EQ(test::readFile(root.file(std::string("cache/") + kReplayCacheMarker)).find("copy "),
            std::string::npos);
  // A file that is there and not listed is never overwritten by a copy.
  EXPECT_FALSE(recordReplayCacheCopy(cache, "M1.avi", 4));
  EXPECT_FALSE(recordReplayCacheCopy(cache, "../M9.avi", 4));
}

TEST(ReplayCache, ADirectoryOfClipsIsNeverTheCache) {
  struct Case {
    const char* what;
    const char* file;  // one file in the directory, none when null
    bool accepted;
  };
  const Case cases[] = {
      {"an empty directory", nullptr, true},
      {"someone's notes", "notes.txt", true},
      {"a video only", "M20240101_010101.avi", false},
      {"a video in another container", "meteor.mp4", false},
      {"a capture record", "M20240101_010101.xml", false},
      {"any record", "other.XML", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    if (c.file) test::writeFile(dir.file(c.file), "x");
    std::string why;
    EXPECT_EQ(claimReplayCache(dir.path(), &why), c.accepted);
    EXPECT_EQ(why.empty(), c.accepted);
    EXPECT_EQ(fs::exists(marker(dir)), c.accepted);
  }
  std::string why;
  EXPECT_FALSE(claimReplayCache("/nonexistent/kv2/cache", &why));
  EXPECT_FALSE(why.empty());
}

// The reported loss: a folder holding only videos, and a notes file, set as
// the cache. It is refused (said once), gets no copies and no marker, and
// closing the program deletes nothing in it.
TEST(ReplayCache, AFolderOfVideosSetAsTheCacheKeepsEveryFile) {
  test::ScopedRecordingUi ui;
  test::TempDir dir;
  fs::create_directory(dir.file("videos"));
  fs::create_directory(dir.file("other"));
  const std::string big(8 << 20, 'v');
  test::writeFile(dir.file("videos/M20240101_000000.avi"), big);
  test::writeFile(dir.file("videos/M20240101_000500.wmv"), "clip");
  test::writeFile(dir.file("videos/M2 notes.txt"), "my notes");
  test::writeFile(dir.file("other/M20240101_020202.avi"), "clip bytes");
  CReplayThread replay;
  replay.cacheDirectory = dir.file("videos");
  replay.clipVideoPath = dir.file("other/M20240101_020202.avi");
  replay.chooseReplayPath();
  EXPECT_EQ(replay.replayPath, replay.clipVideoPath);
  replay.chooseReplayPath();
  ASSERT_EQ(ui.ui.messages.size(), 1u);
  EXPECT_NE(ui.ui.messages[0].find(dir.file("videos")), std::string::npos);
  EXPECT_FALSE(fs::exists(dir.file("videos/M20240101_020202.avi")));
  EXPECT_FALSE(fs::exists(dir.file(std::string("videos/") + kReplayCacheMarker)));

  EXPECT_EQ(deleteReplayCacheCopies(dir.file("videos")), 0);
  EXPECT_EQ(test::readFile(dir.file("videos/M20240101_000000.avi")), big);
  EXPECT_EQ(test::readFile(dir.file("videos/M20240101_000500.wmv")), "clip");
  EXPECT_EQ(test::readFile(dir.file("videos/M2 notes.txt")), "my notes");
}

// A real cache gets the marker listing the copy; the notes someone keeps
// there survive both dropping the copy and cleaning.
TEST(ReplayCache, TheCacheListsItsCopyAndCleansOnlyThat) {
  test::ScopedRecordingUi ui;
  test::TempDir dir;
  fs::create_directory(dir.file("cache"));
  test::writeFile(dir.file("cache/M2 notes.txt"), "my notes");
  test::writeFile(dir.file("M20240101_020202.avi"), "clip bytes");
  test::writeFile(dir.file("M20240101_030303.avi"), "other clip");
  CReplayThread replay;
  replay.cacheDirectory = dir.file("cache");
  replay.clipVideoPath = dir.file("M20240101_020202.avi");
  replay.chooseReplayPath();
  EXPECT_EQ(replay.replayPath, dir.file("cache/M20240101_020202.avi"));
  EXPECT_NE(test::readFile(dir.file(std::string("cache/") + kReplayCacheMarker))
                .find("copy 10 M20240101_020202.avi\n"),
            std::string::npos);
  replay.dropCacheCopy();
  EXPECT_FALSE(fs::exists(dir.file("cache/M20240101_020202.avi")));

  // A copy left behind (the program did not close cleanly) is cleaned later;
  // it does not make the cache look like a directory of clips.
  replay.clipVideoPath = dir.file("M20240101_030303.avi");
  replay.chooseReplayPath();
  EXPECT_EQ(test::readFile(dir.file("cache/M20240101_030303.avi")), "other clip");
  EXPECT_FALSE(looksLikeClipDirectory(dir.file("cache")));
  EXPECT_EQ(deleteReplayCacheCopies(dir.file("cache")), 1);
  EXPECT_FALSE(fs::exists(dir.file("cache/M20240101_030303.avi")));
  EXPECT_EQ(test::readFile(dir.file("cache/M2 notes.txt")), "my notes");
  EXPECT_TRUE(ui.ui.messages.empty());
}

}  // namespace
}  // namespace kv2
