// "read dir" on the Main page over a synthetic night, and loading a clip by
// clicking its row.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "core/analysis_driver.h"
#include "core/app_state.h"
#include "core/storage/cell_table.h"
#include "core/storage/table_schemas.h"
#include "tests/gui/qt_app.h"
#include "tests/support/recording_ui.h"
#include "tools/synth/synth_clip.h"
#include "ui/ck_list.h"
#include "ui/control_id.h"
#include "ui/page_main.h"

namespace kv2 {
namespace {

// Empty tables are built, a night is generated with the test preset under home/night, and that
// directory becomes the only one in use; the page is built last so it reads this table.
class PageMainReadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // resetAppState at both ends keeps tables and current lines from passing from one test to the
    // next.
    resetAppState();
    AppState& state = appState();
    state.programDir = home.path();
    state.clips = CreateTable(clipSchema);
    state.objects = CreateTable(objectSchema);
    state.clipDirs = CreateTable(clipDirectorySchema);
    synth::SynthContext context;
    synth::loadContext("", "", context);
    synth::SetOptions options;
    options.preset = "test";
    // written holds the number of clips generated; row counts and the count label are compared
    // with it.
    written = synth::generateSet(options, context, home.file("night"));
    const int line = state.clipDirs->AppendLine();
    state.clipDirs->SetInt(line, DirCol::use, 1);
    state.clipDirs->SetText(line, DirCol::dir, home.file("night").c_str());
    page = new CPageMain;
    page->resize(700, 500);
  }
  void TearDown() override {
    delete page;
    analysisDriver().selectClip = nullptr;
    resetAppState();
  }
  QString countText() { return findControl<QLabel>(page, CPageMain::kClipCountId)->text(); }

  test::TempDir home;
  test::ScopedRecordingUi recording;
  CPageMain* page = nullptr;
  int written = 0;
};

TEST_F(PageMainReadTest, ReadDirListsTheNightAndRowsLoadTheirClips) {
  // Two clips are the least the row switch below needs.
  ASSERT_GE(written, 2);
  EXPECT_EQ(countText(), "0 clips");
  findControl<QPushButton>(page, CPageMain::kReadDirId)->click();
  CKList* list = page->clipList();
  ASSERT_EQ(list->rowCount(), written);
  EXPECT_EQ(countText(), QString::asprintf("%d clips", written));
  // The scan loads the first clip and its row is the selected one.
  ASSERT_GE(list->selectedRow(), 0);
  EXPECT_EQ(appState().currentClip, list->LineOfRow(list->selectedRow()));
  // A click on another row loads that clip.
  const int row = list->selectedRow() == 1 ? 0 : 1;
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    list->visualRect(list->model()->index(row, 0)).center());
  // The click reaches the page through the event loop, so events are pumped until the clicked
  // row's line is current.
  ASSERT_TRUE(
      test::processEventsUntil([&] { return appState().currentClip == list->LineOfRow(row); }));
  // Reading again starts over with the same clips.
  findControl<QPushButton>(page, CPageMain::kReadDirId)->click();
  // Reading again replaces the list rather than appending, so the row count is still written.
  EXPECT_EQ(list->rowCount(), written);
}

TEST_F(PageMainReadTest, SameTimeButtonListsClipsTakenWithinASecond) {
  findControl<QPushButton>(page, CPageMain::kReadDirId)->click();
  ASSERT_GE(page->clipList()->rowCount(), 2);
  findControl<QPushButton>(page, CPageMain::kSameTimeId)->click();
  // The generated clips have no two within a second of each other, so no message is shown.
  EXPECT_TRUE(recording.ui.messages.empty());
  // The second clip taken at the first one's time: one group of two.
  CKTABLE& clips = *appState().clips;
  const int first = page->clipList()->LineOfRow(0), second = page->clipList()->LineOfRow(1);
  // Copying year, month, day, hour and minute and setting the second 0.5 s later puts the two
  // clips within one second of each other.
  for (int column : {ClipCol::y, ClipCol::mo, ClipCol::d, ClipCol::h, ClipCol::m})
    clips.SetInt(second, column, clips.GetInt(first, column));
  clips.SetFloat(second, ClipCol::s, clips.GetFloat(first, ClipCol::s) + 0.5f);
  findControl<QPushButton>(page, CPageMain::kSameTimeId)->click();
  ASSERT_EQ(recording.ui.messages.size(), 1u);
  // Exactly one message, reporting one group of two lines.
  EXPECT_NE(recording.ui.messages[0].find("2lines =time @ "), std::string::npos)
      << recording.ui.messages[0];
}

TEST_F(PageMainReadTest, ReadingNoDirectoryInUseEmptiesTheList) {
  appState().clipDirs->SetInt(0, DirCol::use, 0);
  findControl<QPushButton>(page, CPageMain::kReadDirId)->click();
  EXPECT_EQ(page->clipList()->rowCount(), 0);
  EXPECT_EQ(countText(), "0 clips");
}

}  // namespace
}  // namespace kv2
