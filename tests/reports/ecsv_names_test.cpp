// ECSV file names: objects that start in the same second, in one clip or in
// two clips of one export, each get their own file; writing the same clip
// again replaces its files instead of adding more.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "reports/ecsv_export.h"
#include "tests/reports/report_fixture.h"

namespace kv2::test {
namespace {

namespace fs = std::filesystem;

class EcsvNamesTest : public ReportTest {
 protected:
  int ecsvFiles() {
    int n = 0;
    for (const auto& e : fs::directory_iterator(dir.path())) n += e.path().extension() == ".ecsv";
    return n;
  }
  // An object starting delay seconds after its clip's start.
  void addObjectAt(int clip, float delay) {
    addObject(clip, {"spo", 1.0f, 0.5f, 10.0f, 0, 0, 0, 0, 0, 0, 0, 0, delay});
  }
};

TEST_F(EcsvNamesTest, ObjectsStartingInTheSameSecondGetAFileEach) {
  const int clip = addClip("M20100812_231504", 2010, 8, 12, 23, 15, 4.12f);
  for (float delay : {0.0f, 0.3f, 0.6f, 2.0f}) addObjectAt(clip, delay);
  ASSERT_EQ(writeEcsvFiles(clips(), objects(), clip, {}, -2.5, 8.0), 4);
  EXPECT_EQ(ecsvFiles(), 4);
  for (const char* name :
       {"2010-08-12T14_15_04_KV2_Tokyo_TK1.ecsv", "2010-08-12T14_15_04_KV2_Tokyo_TK1_2.ecsv",
        "2010-08-12T14_15_05_KV2_Tokyo_TK1.ecsv", "2010-08-12T14_15_06_KV2_Tokyo_TK1.ecsv"})
    EXPECT_TRUE(fs::exists(dir.file(name))) << name;

  // Again: the same four files, not four more.
  ASSERT_EQ(writeEcsvFiles(clips(), objects(), clip, {}, -2.5, 8.0), 4);
  EXPECT_EQ(ecsvFiles(), 4);
}

TEST_F(EcsvNamesTest, TwoClipsOfOneExportStartingInTheSameSecondKeepBothFiles) {
  // The same station's second clip in the same second (another directory,
  // one output directory).
  const int a = addClip("M20100812_231504", 2010, 8, 12, 23, 15, 4.12f);
  const int b = addClip("M20100812_231504", 2010, 8, 12, 23, 15, 4.40f);
  addObjectAt(a, 0.0f);
  addObjectAt(b, 0.0f);
  std::set<std::string> taken;
  int written = writeEcsvFiles(clips(), objects(), a, {}, -2.5, 8.0, &taken);
  written += writeEcsvFiles(clips(), objects(), b, {}, -2.5, 8.0, &taken);
  EXPECT_EQ(written, 2);
  EXPECT_EQ(ecsvFiles(), 2);
}

}  // namespace
}  // namespace kv2::test
