// The Main page's clip count, "^" and its export buttons over a small night.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <filesystem>
#include <vector>

#include "core/analysis_driver.h"
#include "core/app_state.h"
#include "tests/gui/qt_app.h"
#include "tests/reports/report_fixture.h"
#include "ui/ck_list.h"
#include "ui/control_id.h"
#include "ui/page_main.h"

namespace kv2::test {
namespace {

// buildNight fills the clip and object tables before each test, and makePage builds the page only
// when asked, so a test can change the tables before the page reads them.
class PageMainActionsTest : public ReportTest {
 protected:
  void SetUp() override {
    ReportTest::SetUp();
    buildNight();
  }
  void TearDown() override {
    delete page;
    // selectClip is a process-wide hook; clearing it stops a lambda that captured a finished
    // test's locals from being called later.
    analysisDriver().selectClip = nullptr;
    ReportTest::TearDown();
  }
  CPageMain& makePage() {
    page = new CPageMain;
    page->resize(700, 500);
    return *page;
  }
  // The ASSERT in this void helper returns only from the helper, so the test goes on after a
  // missing button, with the failure recorded.
  void click(int id) {
    QPushButton* button = findControl<QPushButton>(page, id);
    ASSERT_NE(button, nullptr) << id;
    button->click();
  }
  CPageMain* page = nullptr;
};

TEST_F(PageMainActionsTest, ExportButtonsWriteTheSummaryAndTheReport) {
  makePage();
  click(CPageMain::kSummaryId);
  const std::string summary = dir.file("M20100812_23_001_Tokyo_TK1.csv");
  ASSERT_TRUE(std::filesystem::exists(summary));
  // Summary and report are compared byte for byte with golden files; the report also writes the
  // stylesheet beside it.
  EXPECT_EQ(readFile(summary), readFile(goldenPath("M20100812_23_001_Tokyo_TK1.csv")));
  click(CPageMain::kReportId);
  const std::string report = dir.file("M20100812_23_001_Tokyo_TK1R.xml");
  ASSERT_TRUE(std::filesystem::exists(report));
  EXPECT_EQ(readFile(report), readFile(goldenPath("M20100812_23_001_Tokyo_TK1R.xml")));
  EXPECT_TRUE(std::filesystem::exists(dir.file("zyn_report.xsl")));
}

TEST_F(PageMainActionsTest, ExportsOfAnEmptyListWriteNothing) {
  // Every line is deleted before the page exists; with no line present, neither export may create
  // any file in the directory.
  for (int line = 0; line < clips().lineCount(); ++line) clips().DeleteLine(line);
  makePage();
  click(CPageMain::kSummaryId);
  click(CPageMain::kReportId);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(PageMainActionsTest, CountShowsTheRowsAndFirstLoadsTheFirstClip) {
  std::vector<int> loaded;
  // The hook logs each line it is asked to load and makes it current.
  analysisDriver().selectClip = [&](AppState& state, int line) {
    loaded.push_back(line);
    state.currentClip = line;
  };
  makePage();
  EXPECT_EQ(findControl<QLabel>(page, CPageMain::kClipCountId)->text(), "3 clips");
  click(CPageMain::kFirstClipId);
  EXPECT_EQ(page->clipList()->selectedRow(), 0);
  ASSERT_FALSE(loaded.empty());
  // A row's line can differ from its row number, so the loaded line is checked through
  // LineOfRow(0).
  EXPECT_EQ(loaded.back(), page->clipList()->LineOfRow(0));
  EXPECT_EQ(appState().currentClip, loaded.back());
  clips().DeleteLine(1);
  // The count label follows the table only after refresh.
  page->refresh();
  EXPECT_EQ(findControl<QLabel>(page, CPageMain::kClipCountId)->text(), "2 clips");
}

TEST_F(PageMainActionsTest, AnalyzeButtonsLeaveClipsWithoutVideoAlone) {
  std::vector<int> loaded;
  analysisDriver().selectClip = [&](AppState&, int line) { loaded.push_back(line); };
  makePage();
  // A currentClip of -1 means no clip is in hand.
  appState().currentClip = -1;
  click(CPageMain::kAnalyzeClipId);  // no current clip: nothing happens
  click(CPageMain::kAnalyzeAllId);   // no clip has a video: none is loaded or analysed
  EXPECT_TRUE(loaded.empty());
  // No clip's errm is -1; after "A" analyses a clip its errm is -1, as the navigation test below
  // checks.
  for (int line = 0; line < clips().lineCount(); ++line)
    EXPECT_NE(clips().GetFloat(line, ClipCol::errm), -1.0f) << line;
}

}  // namespace
}  // namespace kv2::test
