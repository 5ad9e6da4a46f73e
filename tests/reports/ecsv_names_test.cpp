// ECSV file names: objects that start in the same second, in one clip or in
// two clips of one export, each get their own file; writing the same clip
// again replaces its files instead of adding more, and never replaces a file
// of another clip, whichever export wrote it.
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

// Two clips whose objects start in the same second go into one folder; a
// later export of one of them alone finds its own file again and leaves the
// other clip's as it was.
TEST_F(EcsvNamesTest, AnotherClipsFileOfTheSameNameIsNeverReplaced) {
  ScopedRecordingUi ui;
  const int a = addClip("M20100812_231500", 2010, 8, 12, 23, 15, 0.0f);
  const int b = addClip("M20100812_231504", 2010, 8, 12, 23, 15, 4.4f);
  addObjectAt(a, 4.2f);
  addObjectAt(b, 0.0f);
  std::set<std::string> taken;
  ASSERT_EQ(writeEcsvFiles(clips(), objects(), a, {}, -2.5, 8.0, &taken), 1);
  ASSERT_EQ(writeEcsvFiles(clips(), objects(), b, {}, -2.5, 8.0, &taken), 1);
  const std::string ofA = dir.file("2010-08-12T14_15_04_KV2_Tokyo_TK1.ecsv");
  const std::string ofB = dir.file("2010-08-12T14_15_04_KV2_Tokyo_TK1_2.ecsv");
  const std::string textA = readFile(ofA);
  ASSERT_NE(textA.find("M20100812_231500.AVI"), std::string::npos);
  ASSERT_NE(readFile(ofB).find("M20100812_231504.AVI"), std::string::npos);

  for (int again = 0; again < 2; ++again) {
    SCOPED_TRACE(again);
    objects().SetFloat(clips().GetInt(b, ClipCol::oline), ObjCol::sec, 0.7f + again);
    ASSERT_EQ(writeEcsvFiles(clips(), objects(), b, {}, -2.5, 8.0), 1);
    EXPECT_EQ(readFile(ofA), textA);
    EXPECT_NE(readFile(ofB).find(again ? "exposure_time: 1.700" : "exposure_time: 0.700"),
              std::string::npos);
    EXPECT_EQ(ecsvFiles(), 2);
  }
  // Said each time the object could not have its first name.
  ASSERT_EQ(ui.ui.messages.size(), 2u);
  EXPECT_NE(ui.ui.messages[0].find(ofB), std::string::npos);
}

// Whatever else holds the object's name stays, and the object takes the
// next free one.
TEST_F(EcsvNamesTest, AFileThatIsNotThisObjectsStays) {
  const std::string name = "2010-08-12T14_15_04_KV2_Tokyo_TK1.ecsv";
  struct Case {
    const char* what;
    const char* content;  // null: a directory
  };
  const Case cases[] = {
      {"someone's notes", "my notes\n"},
      {"an ECSV file without a header", "datetime,ra\n"},
      {"a directory", nullptr},
  };
  const int clip = addClip("M20100812_231504", 2010, 8, 12, 23, 15, 4.1f);
  addObjectAt(clip, 0.0f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedRecordingUi ui;
    for (const auto& e : fs::directory_iterator(dir.path())) fs::remove_all(e.path());
    if (c.content) {
      writeFile(dir.file(name), c.content);
    } else {
      fs::create_directory(dir.file(name));
    }
    ASSERT_EQ(writeEcsvFiles(clips(), objects(), clip, {}, -2.5, 8.0), 1);
    if (c.content) {
      EXPECT_EQ(readFile(dir.file(name)), c.content);
    }
    EXPECT_EQ(fs::is_directory(dir.file(name)), c.content == nullptr);
    EXPECT_TRUE(fs::exists(dir.file("2010-08-12T14_15_04_KV2_Tokyo_TK1_2.ecsv")));
    EXPECT_EQ(ui.ui.messages.size(), 1u);
  }
}

}  // namespace
}  // namespace kv2::test
