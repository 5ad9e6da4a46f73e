// The main window: its two sheets and nine pages, the split of the sheets, its
// size limits, what it stores and cleans when it closes, page refreshes and
// the prev/next rule; and the credit window's texts.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTabBar>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/gui/qt_app.h"
#include "tests/support/recording_ui.h"
#include "ui/credit_dlg.h"
#include "ui/k_dlg.h"
#include "ui/k_page.h"
#include "ui/k_sheet.h"
#include "ui/layout_scale.h"
#include "ui/navigation.h"
#include "ui/ui_windows.h"
#include "video/replay_cache.h"

namespace kv2 {
namespace {

// Collects the tab captions in tab order, so a whole sheet can be compared with one expected list.
std::vector<std::string> captions(const CKSheet* sheet) {
  std::vector<std::string> out;
  for (int i = 0; i < sheet->count(); ++i) out.push_back(sheet->tabText(i).toStdString());
  return out;
}

// Five tabs on the left sheet and four on the right make the nine pages. The window also registers
// itself as the main window in uiWindows().
TEST(MainWindow, ShowsTheNinePagesWithTheirCaptions) {
  MainWindowSettings settings;
  CKDlg window(settings);
  EXPECT_EQ(window.windowTitle(), "KorvaneV2");
  EXPECT_EQ(captions(window.leftSheet()),
            (std::vector<std::string>{"Main", "Profile/Analyze", "Class", "Plot", "Uty"}));
  EXPECT_EQ(captions(window.rightSheet()),
            (std::vector<std::string>{"View", "Mask Editor", "Trail Map", "Ground Map"}));

  // Each page is reachable by its id, and the first page of each sheet is shown.
  const struct {
    PageId id;
    int dialog;
    const char* className;
  } pages[] = {
      {PageId::Main, 140, "CPageMain"},       {PageId::ProfileAnalyze, 144, "CPageProfile"},
      {PageId::Class, 149, "CPageClass"},     {PageId::Plot, 145, "CPageGPlot"},
      {PageId::Uty, 152, "CPageUty"},         {PageId::View, 142, "CPageSmap"},
      {PageId::MaskEditor, 148, "CPageMask"}, {PageId::TrailMap, 143, "CPageTmap"},
      {PageId::GroundMap, 141, "CPageGmap"},
  };
  for (const auto& expected : pages) {
    CKPage* page = window.page(expected.id);
    ASSERT_NE(page, nullptr) << expected.className;
    EXPECT_EQ(page->dialogId(), expected.dialog);
    EXPECT_EQ(page->objectName(), expected.className);
    // Only the first tab of each sheet starts active: Main on the left and View on the right.
    const bool first = expected.id == PageId::Main || expected.id == PageId::View;
    EXPECT_EQ(page->active(), first) << expected.className;
  }
  EXPECT_EQ(uiWindows().mainWindow, &window);
}

// showPageByName accepts more than the caption: a lower-case caption, its first word, the class
// name and a hyphenated form each find a page. After the loop the last left page shown is Uty and
// the last right one is Trail Map, so Main and View are inactive. An unknown name returns false.
TEST(MainWindow, ShowingAPageMovesTheActiveFlag) {
  MainWindowSettings settings;
  CKDlg window(settings);
  const struct {
    const char* name;
    PageId id;
  } names[] = {{"mask editor", PageId::MaskEditor},
               {"Profile", PageId::ProfileAnalyze},
               {"CPageGmap", PageId::GroundMap},
               {"trail-map", PageId::TrailMap},
               {"Uty", PageId::Uty}};
  for (const auto& each : names) {
    ASSERT_TRUE(window.showPageByName(each.name)) << each.name;
    EXPECT_TRUE(window.page(each.id)->active()) << each.name;
  }
  EXPECT_FALSE(window.page(PageId::View)->active());
  EXPECT_FALSE(window.page(PageId::Main)->active());
  EXPECT_FALSE(window.showPageByName("no such page"));
}

// Only Main and Trail Map are active here. Refreshing all pages therefore adds 1 to those two
// counts, and the later Ground Map request, for a hidden page, adds nothing.
TEST(MainWindow, RefreshReachesOnlyShownPages) {
  MainWindowSettings settings;
  CKDlg window(settings);
  window.showPage(PageId::TrailMap);
  std::vector<int> before;
  for (CKPage* page : uiWindows().pages) before.push_back(page->refreshCount());
  window.refreshPage(PageId::All);
  window.refreshPage(PageId::GroundMap);  // not shown: no redraw
  for (int i = 0; i < kPageCount; ++i) {
    CKPage* page = uiWindows().pages[i];
    EXPECT_EQ(page->refreshCount() - before[i], page->active() ? 1 : 0) << i;
  }
}

TEST(MainWindow, SheetsSplitByTheLayoutScale) {
  const LayoutScale saved = layoutScale();
  MainWindowSettings settings;
  CKDlg window(settings);
  for (double horizontal : {1.5, 2.25}) {
    layoutScale().horizontal = horizontal;
    window.resize(1200, 800);
    window.layoutSheets();
    // The left sheet's width is lround(345.5 * horizontal) - 1. A scale of 1.5 gives
    // lround(518.25) - 1 = 517, and 2.25 gives 777 - 1 = 776. Both sheets keep a 1-pixel margin at
    // the outer edges, and the right sheet starts where the left one ends.
    const int leftWidth = static_cast<int>(std::lround(345.5 * horizontal)) - 1;
    EXPECT_EQ(window.leftSheet()->geometry(), QRect(1, 1, leftWidth, window.height() - 2));
    EXPECT_EQ(window.rightSheet()->geometry(),
              QRect(leftWidth + 1, 1, window.width() - leftWidth - 2, window.height() - 2));
  }
  // layoutScale() is global state, so the saved value is put back for the other tests.
  layoutScale() = saved;
}

TEST(MainWindow, SizeStaysWithinItsLimits) {
  // A stored right edge left of the left edge gives the minimum width.
  MainWindowSettings settings{300, 40, 200, 100, kShowNormal, ""};
  CKDlg window(settings);
  window.open();
  EXPECT_EQ(window.width(), CKDlg::kMinWidth);
  EXPECT_EQ(window.height(), CKDlg::kMinHeight);
  // Sizes past the maximum are clamped, not refused.
  window.resize(5000, 3000);
  EXPECT_EQ(window.width(), CKDlg::kMaxWidth);
  EXPECT_EQ(window.height(), CKDlg::kMaxHeight);
}

TEST(MainWindow, ClosingStoresThePlacementAndCleansTheCache) {
  test::TempDir cache;
  // The program made it its cache and copied two clips there; the rest is
  // someone else's.
  ASSERT_TRUE(claimReplayCache(cache.path()));
  for (const char* copy : {"M20241213_001122.avi", "M20241213_002233.avi"})
    ASSERT_TRUE(recordReplayCacheCopy(cache.path(), copy, 1));
  for (const char* name : {"M20241213_001122.avi", "M20241213_002233.avi", "M2", "m2_lower.txt",
                           "N2x", "M2 notes.txt"})
    test::writeFile(cache.file(name), "x");
  std::filesystem::create_directory(cache.file("M2dir"));

  // The window is given the scratch directory as its cache.
  MainWindowSettings settings{20, 10, 1018, 600, kShowNormal, cache.path()};
  CKDlg window(settings);
  window.open();
  window.setGeometry(110, 120, 1000, 700);
  ASSERT_TRUE(window.close());
  // Closing writes the placement back into the settings object the window was built on: right =
  // 110 + 1000 = 1110 and bottom = 120 + 700 = 820.
  EXPECT_EQ(settings.left, 110);
  EXPECT_EQ(settings.top, 120);
  EXPECT_EQ(settings.right, 1110);
  EXPECT_EQ(settings.bottom, 820);
  EXPECT_EQ(settings.showCmd, kShowNormal);

  namespace fs = std::filesystem;
  // Only the two copies recorded with recordReplayCacheCopy are removed. Files with similar names,
  // a lower-case one, one with a space and a directory all stay.
  EXPECT_FALSE(fs::exists(cache.file("M20241213_001122.avi")));
  EXPECT_FALSE(fs::exists(cache.file("M20241213_002233.avi")));
  for (const char* name : {"M2", "m2_lower.txt", "N2x", "M2 notes.txt"})
    EXPECT_TRUE(fs::exists(cache.file(name))) << name;
  EXPECT_TRUE(fs::is_directory(cache.file("M2dir")));
}

TEST(MainWindow, CacheCleaningWithoutADirectoryDoesNothing) {
  // An empty path and a missing directory both report 0.
  EXPECT_EQ(deleteCacheCopies(""), 0);
  EXPECT_EQ(deleteCacheCopies("/nonexistent/kv2/cache"), 0);
}

TEST(MainWindow, PagesTakePostedMessagesInTurn) {
  MainWindowSettings settings;
  CKDlg window(settings);
  CKPage* main = window.page(PageId::Main);
  main->postMessage(WM_LOAD_CLIP, 0, 7);
  // postMessage only queues the message, so right after it the page has not seen it.
  // processEventsUntil then runs the event loop until it has.
  EXPECT_NE(main->lastMessage().number, WM_LOAD_CLIP);  // posted, not sent
  ASSERT_TRUE(test::processEventsUntil([&] { return main->lastMessage().number == WM_LOAD_CLIP; }));
  EXPECT_EQ(main->lastMessage().lParam, 7);
}

// decideNavigation steps within the object grid when more than one object is listed, one is
// selected and the new row stays in the grid. Otherwise it steps the clip grid, staying put at its
// ends and starting at row 0 when no clip is selected. For example, 3 objects at row 2 with step
// +1 leave the objects, so clip row 4 becomes 5.
TEST(Navigation, PrevAndNextStepObjectsFirstThenClips) {
  struct Case {
    const char* name;
    int objectRows, objectRow, clipRows, clipRow, step;
    NavigationStep::Grid grid;
    int row;
  } cases[] = {
      {"next object", 3, 0, 10, 4, 1, NavigationStep::Objects, 1},
      {"prev object", 3, 2, 10, 4, -1, NavigationStep::Objects, 1},
      {"past the last object goes to the next clip", 3, 2, 10, 4, 1, NavigationStep::Clips, 5},
      {"before the first object goes to the previous clip", 3, 0, 10, 4, -1, NavigationStep::Clips,
       3},
      {"a single object steps the clips", 1, 0, 10, 4, 1, NavigationStep::Clips, 5},
      {"no object selected steps the clips", 3, -1, 10, 4, -1, NavigationStep::Clips, 3},
      {"prev at the first clip stays", 0, -1, 10, 0, -1, NavigationStep::Clips, 0},
      {"next at the last clip stays", 0, -1, 10, 9, 1, NavigationStep::Clips, 9},
      {"no clip selected starts at the first", 0, -1, 10, -1, 1, NavigationStep::Clips, 0},
      {"nothing listed", 0, -1, 0, -1, 1, NavigationStep::None, -1},
  };
  for (const Case& c : cases) {
    const NavigationStep go =
        decideNavigation(c.objectRows, c.objectRow, c.clipRows, c.clipRow, c.step);
    EXPECT_EQ(go.grid, c.grid) << c.name;
    EXPECT_EQ(go.row, c.row) << c.name;
  }
}

TEST(CreditWindow, ShowsTheVersionAndTheLoadingState) {
  CCreditDlg credit;
  // The version line is fixed; setStatus replaces a status line's text, and status() returns it
  // unchanged.
  EXPECT_EQ(credit.status(CCreditDlg::kVersionId), "KorvaneV2 V3.03");
  credit.setStatus(CCreditDlg::kGroundMapId, "Ground Map : GMe136n34_16.DAT  --->  LOADED");
  credit.setStatus(CCreditDlg::kStarMapId, "Star Map : Smap200S.csv  --->  loading");
  EXPECT_EQ(credit.status(CCreditDlg::kGroundMapId), "Ground Map : GMe136n34_16.DAT  --->  LOADED");
  EXPECT_EQ(credit.status(CCreditDlg::kStarMapId), "Star Map : Smap200S.csv  --->  loading");
}

}  // namespace
}  // namespace kv2
