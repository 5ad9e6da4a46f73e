// The scan enters every directory once, however links lead back to it, and
// clears what killed writers left behind.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "core/clip_scan.h"
#include "tests/core/clip_state_fixture.h"

namespace kv2 {
namespace {

namespace fs = std::filesystem;

class ClipScanLinksTest : public test::ClipStateTest {};

TEST_F(ClipScanLinksTest, LinksBackUpTheTreeListEachClipOnce) {
  const std::string dir = home.file("night");
  fs::create_directories(dir + "/deeper");
  for (const char* name :
       {"/M20100812_231504.avi", "/M20100812_231600.avi", "/deeper/M20100812_232000.avi"})
    test::writeFile(dir + name, "v");
  fs::create_directory_symlink(".", dir + "/sub");         // a loop onto itself
  fs::create_directory_symlink("..", dir + "/deeper/up");  // a loop from below
  fs::create_directory_symlink("deeper", dir + "/again");  // a second way in
  EXPECT_EQ(ScanClipDirectory(state(), dir), 3);
  EXPECT_EQ(clipLines().size(), 3u);
}

// A killed writer leaves its temporary file; the scan removes one a day old
// and leaves a fresh one (a write under way) and every other file alone.
TEST_F(ClipScanLinksTest, StaleTemporaryFilesOfKilledWritersAreRemoved) {
  const std::string dir = home.file("night");
  fs::create_directories(dir);
  const char* names[] = {"M20100812_231504A.XML.tmp4242_0", "M20100812_231504A.XML.tmp4243_1",
                         "notes.tmp", "M20100812_231504.tmp1_x", "M20100812_231504.avi"};
  for (const char* name : names) test::writeFile(dir + "/" + name, "x");
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(48);
  for (const char* name : {names[0], names[2], names[3]})
    fs::last_write_time(dir + "/" + name, old);
  EXPECT_EQ(ScanClipDirectory(state(), dir), 1);
  EXPECT_FALSE(fs::exists(dir + "/" + names[0]));
  for (int i = 1; i < 5; ++i) EXPECT_TRUE(fs::exists(dir + "/" + names[i])) << names[i];
}

}  // namespace
}  // namespace kv2
