// The Main page's directory list commands and its date window controls.
#include "ui/page_main.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/analysis_driver.h"
#include "core/app_state.h"
#include "core/clip_list.h"
#include "core/storage/cell_table.h"
#include "core/storage/settings.h"
#include "core/storage/table_schemas.h"
#include "tests/gui/qt_app.h"
#include "tests/support/recording_ui.h"
#include "ui/ck_list.h"
#include "ui/control_id.h"
#include "ui/k_dlg.h"
#include "ui/k_sheet.h"
#include "ui/kd_edit.h"

namespace kv2 {
namespace {

// Three directory lines, all in use, and a page over them; TearDown frees the table and clears
// programDir because both live in the shared app state.
class PageMainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AppState& state = appState();
    state.programDir = home.path();
    state.clipDirs = CreateTable(clipDirectorySchema);
    for (const char* dir : {"/clips/a", "/clips/b", "/clips/c"}) {
      const int line = state.clipDirs->AppendLine();
      state.clipDirs->SetUnsigned(line, DirCol::use, 1);
      state.clipDirs->SetText(line, DirCol::dir, dir);
    }
    page = new CPageMain;
    page->resize(700, 500);
  }
  void TearDown() override {
    delete page;
    FreeTable(appState().clipDirs);
    appState().clipDirs = nullptr;
    appState().programDir.clear();
  }
  // Posts a message to the page and lets it arrive (a marker posted after it
  // shows it has).
  void send(uint32_t number, uintptr_t wParam, intptr_t lParam) {
    // Posted messages arrive in order, so once the marker posted after it is the page's last
    // message, this one has been handled; the rising lParam makes each wait match only its own
    // marker.
    page->postMessage(number, wParam, lParam);
    const intptr_t marker = ++markers;
    page->postMessage(9302, 0, marker);
    ASSERT_TRUE(test::processEventsUntil([&] {
      return page->lastMessage().number == 9302 && page->lastMessage().lParam == marker;
    }));
  }
  std::string uses() {
    std::string out;
    CKTABLE* dirs = appState().clipDirs;
    for (int line = 0; line < dirs->lineCount(); ++line)
      out += !dirs->IsLinePresent(line) ? '-' : dirs->GetUnsigned(line, DirCol::use) ? '1' : '0';
    return out;
  }

  test::TempDir home;
  test::ScopedRecordingUi recording;
  CPageMain* page = nullptr;
  intptr_t markers = 0;
};

TEST_F(PageMainTest, DirectoryUseCommands) {
  CKList* list = page->dirList();
  ASSERT_EQ(list->rowCount(), 3);
  EXPECT_EQ(list->CellText(0, 1), "/clips/a");
  // A double click on the use cell toggles it.
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {},
                     list->visualRect(list->model()->index(1, 0)).center());
  ASSERT_TRUE(test::processEventsUntil([&] { return uses() == "101"; }));
  // A line that is not in use shows empty text in its use cell.
  EXPECT_EQ(list->CellText(1, 0), "");
  findControl<QPushButton>(page, CPageMain::kAllOffId)->click();
  EXPECT_EQ(uses(), "000");
  findControl<QPushButton>(page, CPageMain::kAllOnId)->click();
  EXPECT_EQ(uses(), "111");
  send(WM_DIR_ONLY_THIS, 0, 2);
  EXPECT_EQ(uses(), "001");
  send(WM_DIR_DELETE, 0, 0);
  // The deleted line stays in the table, not present, while the list drops its row.
  EXPECT_EQ(uses(), "-01");
  EXPECT_EQ(list->rowCount(), 2);
  send(WM_DIR_TOGGLE_USE, 0, 0);  // a deleted line is left alone
  EXPECT_EQ(uses(), "-01");
}

TEST_F(PageMainTest, ChoosersSetDirectoryAndProfile) {
  recording.ui.queueChoice("/data/clips2");
  send(WM_DIR_CHOOSE_DIR, 0, 1);
  EXPECT_STREQ(appState().clipDirs->GetTextOrEmpty(1, DirCol::dir), "/data/clips2");
  recording.ui.queueChoice(home.path() + "/PROF/watec 12mm.XML");
  send(WM_DIR_CHOOSE_PROFILE, 0, 1);
  // The profile chooser stores only the file name, dropping the PROF path in front of it.
  EXPECT_STREQ(appState().clipDirs->GetTextOrEmpty(1, DirCol::profile), "watec 12mm.XML");
  // Cancelling keeps what was there.
  send(WM_DIR_CHOOSE_DIR, 0, 1);
  EXPECT_STREQ(appState().clipDirs->GetTextOrEmpty(1, DirCol::dir), "/data/clips2");
  EXPECT_EQ(page->dirList()->CellText(1, 2), "watec 12mm.XML");
}

TEST_F(PageMainTest, AddAppendsADirectoryInUse) {
  recording.ui.queueChoice("/media/meteor/2024");
  findControl<QPushButton>(page, CPageMain::kAddDirId)->click();
  CKTABLE* dirs = appState().clipDirs;
  ASSERT_EQ(dirs->lineCount(), 4);
  EXPECT_EQ(dirs->GetUnsigned(3, DirCol::use), 1u);
  EXPECT_STREQ(dirs->GetTextOrEmpty(3, DirCol::dir), "/media/meteor/2024");
  EXPECT_TRUE(std::filesystem::is_directory(home.file("PROF")));
  EXPECT_EQ(page->dirList()->rowCount(), 4);
  // Cancelling the chooser adds nothing.
  findControl<QPushButton>(page, CPageMain::kAddDirId)->click();
  EXPECT_EQ(dirs->lineCount(), 4);
}

TEST_F(PageMainTest, DateSpinsKeepARealDate) {
  Settings& settings = appState().settings;
  CKDEditGroup* fields = page->dateFields();
  // Each case gives a start date, the field spun and its direction, and the date expected
  // afterwards.
  struct Case {
    const char* name;
    int y, m, d, field, direction;
    int ey, em, ed;
  } cases[] = {
      {"day past the month's end starts the next month", 2023, 4, 30, CPageMain::kDay, 1, 2023, 5,
       1},
      {"day 31 wraps and carries into month and year", 2023, 12, 31, CPageMain::kDay, 1, 2024, 1,
       1},
      {"day 1 down wraps to the previous month's last day", 2023, 3, 1, CPageMain::kDay, -1, 2023,
       2, 28},
      {"month up onto a shorter month takes its last day", 2024, 1, 31, CPageMain::kMonth, 1, 2024,
       2, 29},
      {"month 12 up carries into the year", 2023, 12, 15, CPageMain::kMonth, 1, 2024, 1, 15},
      {"year off a leap day takes the month's last day", 2024, 2, 29, CPageMain::kYear, 1, 2025, 2,
       28},
  };
  for (const Case& c : cases) {
    settings.Y = c.y;
    settings.M = c.m;
    settings.D = c.d;
    // showAll comes after Y, M and D are set so the fields start from the case's date; spin writes
    // the new date back to the settings, and the day edit must show the corrected day.
    fields->showAll();
    fields->field(c.field)->spin(c.direction);
    EXPECT_EQ(settings.Y, c.ey) << c.name;
    EXPECT_EQ(settings.M, c.em) << c.name;
    EXPECT_EQ(settings.D, c.ed) << c.name;
    EXPECT_EQ(fields->field(CPageMain::kDay)->edit()->text().toInt(), c.ed) << c.name;
  }
}

TEST(ClipDateRange, LatestStartsHoursAheadAndDaysBack) {
  // TZ is forced to UTC so a timestamp gives the same local date on any machine, and the old value
  // is put back, or TZ unset, at the end; EXPECT does not return early, so this always runs.
  const char* saved = std::getenv("TZ");
  const std::string savedTz = saved ? saved : "";
  setenv("TZ", "UTC", 1);
  tzset();
  struct Case {
    std::time_t now;
    int hours, days, y, m, d;
  } cases[] = {
      {1709272800, 12, 1, 2024, 2, 29},  // 2024-03-01 06:00: from yesterday's noon
      {1709301600, 12, 1, 2024, 3, 1},   // 2024-03-01 14:00: from today's noon
      {1709301600, 0, 7, 2024, 2, 23},
  };
  for (const Case& c : cases) {
    Settings settings;
    settings.H = c.hours;
    settings.days = c.days;
    setLatestStartDate(settings, c.now);
    // The date is compared as one yyyymmdd number, such as 20240229, so a failure shows the whole
    // date.
    EXPECT_EQ(settings.Y * 10000 + settings.M * 100 + settings.D, c.y * 10000 + c.m * 100 + c.d)
        << c.now;
  }
  if (saved)
    setenv("TZ", savedTz.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

TEST_F(PageMainTest, LatestModeSetsTheStartDate) {
  Settings& settings = appState().settings;
  settings.Y = 1999;
  findControl<QRadioButton>(page, CPageMain::kLatestId)->click();
  EXPECT_EQ(settings.dirrange, 2);
  // Latest mode sets dirrange 2 and works the start date out from the current time, so Y moves
  // from 1999 to 2024 or later.
  EXPECT_GE(settings.Y, 2024);
  findControl<QRadioButton>(page, CPageMain::kRangeAllId)->click();
  EXPECT_EQ(settings.dirrange, 0);
}

}  // namespace
}  // namespace kv2

namespace kv2 {
namespace {

// The prev/next buttons over the Main page's real grids.
class MainNavigationTest : public ::testing::Test {
 protected:
  // Three clips and three objects with disp 0, 1 and 1; the window is built over the fixture's own
  // window settings.
  void SetUp() override {
    AppState& state = appState();
    state.clips = CreateTable(clipSchema);
    for (const char* name : {"M20240101_000001", "M20240101_000002", "M20240101_000003"})
      state.clips->SetText(state.clips->AppendLine(), ClipCol::clip_name, name);
    state.objects = CreateTable(objectSchema);
    for (uint32_t disp : {0u, 1u, 1u}) {
      const int line = state.objects->AppendLine();
      state.objects->SetUnsigned(line, ObjCol::disp, disp);
    }
    // The objects above belong to no clip's chain: loading a clip only makes it current.
    analysisDriver().selectClip = [](AppState& s, int line) { s.currentClip = line; };
    window = new CKDlg(settings);
  }
  void TearDown() override {
    delete window;
    analysisDriver().selectClip = nullptr;
    AppState& state = appState();
    FreeTable(state.clips);
    FreeTable(state.objects);
    // The current clip and object go back to -1 so the next test starts with neither.
    state.clips = state.objects = nullptr;
    state.currentClip = state.currentObject = -1;
  }
  CPageMain& main() { return *static_cast<CPageMain*>(window->page(PageId::Main)); }
  // Presses prev (-1) or next (+1) and lets the page take the message.
  void press(int step) {
    window->navigate(step);
    // A marker posted last arrives after whatever the press posted.
    const intptr_t marker = ++markers;
    main().postMessage(9301, 0, marker);
    ASSERT_TRUE(test::processEventsUntil([&] {
      return main().lastMessage().number == 9301 && main().lastMessage().lParam == marker;
    }));
  }

  MainWindowSettings settings;
  CKDlg* window = nullptr;
  intptr_t markers = 0;
};

TEST_F(MainNavigationTest, OnAMapTheCurrentClipsRowUnloadsIt) {
  CKList* clips = main().clipList();
  // Each click is followed by a marker; waiting for it means the selection message before it has
  // been handled.
  auto clickRow = [&](int row) {
    QTest::mouseClick(clips->viewport(), Qt::LeftButton, {},
                      clips->visualRect(clips->model()->index(row, 0)).center());
    const intptr_t marker = ++markers;  // posted after the selection message
    main().postMessage(9301, 0, marker);
    ASSERT_TRUE(test::processEventsUntil([&] { return main().lastMessage().lParam == marker; }));
  };
  // On the trail map a click on the current clip's row unloads it, a click on another row loads
  // that clip, and on View a click on the current row loads it again.
  window->showPage(PageId::TrailMap);
  appState().currentClip = clips->LineOfRow(1);
  clickRow(1);
  EXPECT_EQ(appState().currentClip, -1);
  clickRow(0);  // another clip's row loads it
  EXPECT_EQ(appState().currentClip, clips->LineOfRow(0));
  window->showPage(PageId::View);
  appState().currentClip = clips->LineOfRow(1);
  clickRow(1);  // elsewhere the row loads its clip again
  EXPECT_EQ(appState().currentClip, clips->LineOfRow(1));
}

TEST_F(MainNavigationTest, AnalyseClipBringsTheMaskEditorForward) {
  window->showPage(PageId::View);
  appState().currentClip = -1;
  findControl<QPushButton>(&main(), CPageMain::kAnalyzeClipId)->click();  // no clip: nothing
  EXPECT_EQ(window->rightSheet()->activePage()->pageId(), PageId::View);
  // "A" adjusts the clip in hand even with the batch calibration switched off.
  int adjusted = 0, batchCalibrated = 0;
  AnalysisDriver& driver = analysisDriver();
  // The two hooks count calls, so the test can tell the adjustment of the clip in hand from batch
  // calibration.
  driver.adjustAndCalibrate = [&](AppState&) { return ++adjusted; };
  driver.calibrateClip = [&](AppState&) { return ++batchCalibrated; };
  // a_pos and a_M at 0 switch the batch calibration off.
  appState().settings.a_pos = appState().settings.a_M = 0;
  appState().currentClip = 0;
  findControl<QPushButton>(&main(), CPageMain::kAnalyzeClipId)->click();
  EXPECT_EQ(window->rightSheet()->activePage()->pageId(), PageId::MaskEditor);
  EXPECT_EQ(adjusted, 1);
  EXPECT_EQ(batchCalibrated, 0);
  // The analysed clip's errm is -1.
  EXPECT_EQ(appState().clips->GetFloat(0, ClipCol::errm), -1.0f);
}

TEST_F(MainNavigationTest, ObjectsFirstThenClips) {
  ASSERT_EQ(main().clipList()->rowCount(), 3);
  ASSERT_EQ(main().objectList()->rowCount(), 2);  // the line with disp 0 is not listed
  main().clipList()->selectRow(0);
  // With no object selected, next moves from clip 0 to clip 1.
  press(1);  // no object selected: the next clip
  EXPECT_EQ(appState().currentClip, 1);
  main().objectList()->selectRow(0);
  press(1);
  EXPECT_EQ(appState().currentObject, 2);
  EXPECT_EQ(main().objectList()->selectedRow(), 1);
  // At the last object, next goes on to clip 2 and selects its row.
  press(1);  // past the last object: the next clip
  EXPECT_EQ(appState().currentClip, 2);
  EXPECT_EQ(main().clipList()->selectedRow(), 2);
}

}  // namespace
}  // namespace kv2
