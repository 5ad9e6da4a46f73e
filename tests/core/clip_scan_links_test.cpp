// The scan enters every directory once, however links lead back to it.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace kv2
