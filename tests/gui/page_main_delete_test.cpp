// The Main page's "delete a clip" and "delete a obj" over a small night whose
// clips have files.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <filesystem>
#include <vector>

#include "core/analysis_driver.h"
#include "core/analysis_record.h"
#include "core/app_state.h"
#include "tests/gui/qt_app.h"
#include "tests/reports/report_fixture.h"
#include "ui/ck_list.h"
#include "ui/control_id.h"
#include "ui/page_main.h"

namespace kv2::test {
namespace {

namespace fs = std::filesystem;

// Each of the three clips of the night gets a video and a thumbnail named after its clip_name, so
// a deletion can be checked on disk.
class PageMainDeleteTest : public ReportTest {
 protected:
  void SetUp() override {
    ReportTest::SetUp();
    buildNight();
    for (const char* base : {"M20100812_231504", "M20100813_021012", "M20100813_114500"}) {
      writeFile(dir.file(std::string(base) + ".avi"), "video");
      writeFile(dir.file(std::string(base) + "T.jpg"), "thumb");
    }
    // The hook records into the fixture's member, so a test can see which line the page loaded
    // after a deletion, and it makes that line current.
    analysisDriver().selectClip = [this](AppState& state, int line) {
      loaded.push_back(line);
      state.currentClip = line;
    };
    // With trashdir set, the deleted clip's files are expected under Trash in the same directory,
    // not removed.
    appState().settings.trashdir = 1;
    page = new CPageMain;
    page->resize(700, 500);
  }
  void TearDown() override {
    delete page;
    analysisDriver().selectClip = nullptr;
    ReportTest::TearDown();
  }
  void click(int id) {
    QPushButton* button = findControl<QPushButton>(page, id);
    ASSERT_NE(button, nullptr) << id;
    button->click();
  }

  CPageMain* page = nullptr;
  std::vector<int> loaded;
};

TEST_F(PageMainDeleteTest, DeleteAClipTakesItsFilesAndLoadsTheRowNowInItsPlace) {
  CKList* list = page->clipList();
  ASSERT_EQ(list->rowCount(), 3);
  // The lines of the first two rows are taken before deleting; afterwards row 0 must hold the
  // second line and that line must be the one loaded.
  const int first = list->LineOfRow(0);
  const int second = list->LineOfRow(1);
  // oline is the clip's first object line; deleting the clip must remove that object as well.
  const int firstObject = clips().GetInt(first, ClipCol::oline);
  const std::string base = clips().GetTextOrEmpty(first, ClipCol::clip_name);
  list->selectRow(0);
  click(CPageMain::kDeleteClipId);

  EXPECT_FALSE(fs::exists(dir.file(base + ".avi")));
  EXPECT_TRUE(fs::exists(dir.file("Trash/" + base + ".avi")));
  EXPECT_TRUE(fs::exists(
      dir.file(std::string(clips().GetTextOrEmpty(second, ClipCol::clip_name)) + ".avi")));
  EXPECT_FALSE(clips().IsLinePresent(first));
  EXPECT_FALSE(objects().IsLinePresent(firstObject));
  ASSERT_EQ(list->rowCount(), 2);
  EXPECT_EQ(list->selectedRow(), 0);
  ASSERT_FALSE(loaded.empty());
  EXPECT_EQ(loaded.back(), second);
  EXPECT_EQ(findControl<QLabel>(page, CPageMain::kClipCountId)->text(), "2 clips");
  // The deletion went ahead without asking the user any question.
  EXPECT_TRUE(ui.ui.questions.empty());
}

TEST_F(PageMainDeleteTest, DeleteAnObjectRewritesTheClipsRecord) {
  const int clip = page->clipList()->LineOfRow(0);
  appState().currentClip = clip;
  const int first = clips().GetInt(clip, ClipCol::oline);
  // The clip's objects form a chain: oline gives the first object and olinenext the one after it.
  const int second = objects().GetInt(first, ObjCol::olinenext);
  // disp 1 puts both objects into the object list, which refresh rebuilds.
  for (int line : {first, second}) objects().SetInt(line, ObjCol::disp, 1);
  page->refresh();
  CKList* list = page->objectList();
  ASSERT_EQ(list->rowCount(), 2);
  // The list's row order need not follow the chain, so the row holding the first object is found.
  const int row = list->LineOfRow(0) == first ? 0 : 1;
  list->selectRow(row);
  click(CPageMain::kDeleteObjectId);

  EXPECT_FALSE(objects().IsLinePresent(first));
  // Removing the head of the chain moves oline to the second object and drops the object count o
  // from 2 to 1.
  EXPECT_EQ(clips().GetInt(clip, ClipCol::oline), second);
  EXPECT_EQ(clips().GetInt(clip, ClipCol::o), 1);
  EXPECT_STREQ(clips().GetTextOrEmpty(clip, ClipCol::class_), "__noise");
  EXPECT_EQ(appState().currentObject, second);
  ASSERT_EQ(list->rowCount(), 1);
  EXPECT_EQ(list->selectedRow(), 0);
  // The record on disk holds the object left.
  const std::string record = readFile(analysisRecordPath(clips(), clip));
  EXPECT_NE(record.find("__noise"), std::string::npos);
  EXPECT_EQ(record.find("\"PER\""), std::string::npos);
}

}  // namespace
}  // namespace kv2::test
