// The Profile/Analyze page over a small night: edits go through the engine
// (limits, the rotation's wrap, the lens table rebuilt), profiles are saved
// and read back, and the Height Setting dialog places an object's points.
#include "astro/pages/page_profile.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <filesystem>

#include "astro/pages/profile_editor_block.h"
#include "core/analysis_driver.h"
#include "core/app_state.h"
#include "core/storage/profile_editors.h"
#include "tests/reports/report_fixture.h"
#include "ui/ck_list.h"
#include "ui/control_id.h"
#include "ui/height_dlg.h"

namespace kv2::test {
namespace {

int editorNamed(const char* caption) {
  for (int e = 0; e < kProfileEditorCount; ++e)
    if (std::string(profileEditors()[e].caption) == caption) return e;
  return -1;
}

class PageProfileTest : public ReportTest {
 protected:
  void SetUp() override {
    ReportTest::SetUp();
    buildNight();
    appState().programDir = dir.path();
    page = new CPageProfile;
    page->resize(900, 700);
  }
  void TearDown() override {
    delete page;
    ReportTest::TearDown();
  }
  void type(const char* caption, const QString& text) {
    page->editors()->typeInto(editorNamed(caption), text);
  }
  QString shown(const char* caption) { return page->editors()->shownText(editorNamed(caption)); }
  QString label(int id) { return findControl<QLabel>(page, id)->text(); }
  CPageProfile* page = nullptr;
};

TEST_F(PageProfileTest, EditsAreStoredByTheEngineWithinTheirLimits) {
  CameraProfile& p = appState().settings.profile;
  type("rot", "200");
  EXPECT_FLOAT_EQ(p.p_rot, -160.0f);
  EXPECT_DOUBLE_EQ(shown("rot").toDouble(), -160.0);

  const float az = p.p_az;
  type("az", "400");
  EXPECT_FLOAT_EQ(p.p_az, az);  // refused: the profile keeps its value
  EXPECT_TRUE(label(CPageProfile::kStatusId).contains("az"))
      << label(CPageProfile::kStatusId).toStdString();
  type("az", "123.5");
  EXPECT_FLOAT_EQ(p.p_az, 123.5f);
  EXPECT_TRUE(label(CPageProfile::kStatusId).isEmpty());

  // The distortion terms rebuild the lens table at once.
  type("k3", "0.1");
  ASSERT_GT(appState().astro.lens.radial.rxy.size(), 300u);
  const double before = appState().astro.lens.radial.rxy[300];
  type("k3", "0.2");
  EXPECT_FLOAT_EQ(p.p_k3, 0.2f);
  EXPECT_NE(appState().astro.lens.radial.rxy[300], before);

  type("observer", "A long observer name past fifteen characters");
  EXPECT_STREQ(p.p_oname, "A long observer name past fifteen characters");
  type("f1", "12");
  EXPECT_EQ(appState().analysisStartOverride, 12);

  // Changes made elsewhere show when the page is refreshed.
  p.p_ev = 33.0f;
  page->refresh();
  EXPECT_DOUBLE_EQ(shown("ev").toDouble(), 33.0);
}

TEST_F(PageProfileTest, StepArrowsStopAtTheirLimits) {
  auto arrow = [&](int id, int direction) {
    findControl<QToolButton>(page, id * 10 + (direction > 0 ? 1 : 0))->click();
  };
  for (int i = 0; i < 6; ++i) arrow(CPageProfile::kStepArrowsId, -1);
  EXPECT_NEAR(appState().settings.pstep, 0.001, 1e-6);
  EXPECT_EQ(label(CPageProfile::kStepLabelId), "step 000.0010");
  for (int i = 0; i < 8; ++i) arrow(CPageProfile::kStepArrowsId, +1);
  EXPECT_NEAR(appState().settings.pstep, 100.0, 1e-3);
  for (int i = 0; i < 6; ++i) arrow(CPageProfile::kDdpixArrowsId, +1);
  EXPECT_NEAR(appState().settings.profile.p_ddpix, 0.1, 1e-6);
  for (int i = 0; i < 9; ++i) arrow(CPageProfile::kDdpixArrowsId, -1);
  EXPECT_NEAR(appState().settings.profile.p_ddpix, 0.0000001, 1e-10);
}

TEST_F(PageProfileTest, SavedProfileReadsBackAndNamesItself) {
  type("az", "150");
  type("lid", "Andes");
  std::filesystem::create_directories(dir.file("PROF"));
  const std::string file = dir.file("PROF/p_test.XML");
  ui.ui.queueChoice(file);
  findControl<QPushButton>(page, CPageProfile::kSaveId)->click();
  ASSERT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(label(CPageProfile::kProfileNameId), "p_test.XML");
  type("az", "10");
  ui.ui.queueChoice(file);
  findControl<QPushButton>(page, CPageProfile::kReadId)->click();
  EXPECT_FLOAT_EQ(appState().settings.profile.p_az, 150.0f);
  EXPECT_DOUBLE_EQ(shown("az").toDouble(), 150.0);
}

TEST_F(PageProfileTest, HeightSettingPlacesThePointsAtTheChosenHeights) {
  // Without a selected object the button only says so.
  appState().currentClip = 0;
  findControl<QPushButton>(page, CPageProfile::kHeightId)->click();
  ASSERT_FALSE(ui.ui.messages.empty());
  EXPECT_EQ(ui.ui.messages.back(), "please select a object");

  const int row = appState().clips->GetInt(0, ClipCol::oline);
  CKTABLE& o = *appState().objects;
  o.SetFloat(row, ObjCol::h1, 100.4f);
  o.SetFloat(row, ObjCol::h2, 80.0f);
  int saved = 0;
  analysisDriver().writeRecord = [&](AppState&) { return ++saved, 1; };
  {
    CHeightDlg dialog(appState(), row, page);
    // Opening shows the heights; it stores neither the spinners' whole numbers
    // nor the bottom of their range.
    EXPECT_FLOAT_EQ(o.GetFloat(row, ObjCol::h1), 100.4f);
    EXPECT_FLOAT_EQ(o.GetFloat(row, ObjCol::h2), 80.0f);
    EXPECT_EQ(dialog.heightBox(1)->value(), 100);
    EXPECT_EQ(findControl<QLabel>(&dialog, CHeightDlg::kClipNameId)->text(), "M20100812_231504");
    EXPECT_EQ(findControl<QLabel>(&dialog, CHeightDlg::kEv1Id)->text(), "Pos1 ev=52.25");
    dialog.heightBox(1)->setValue(120);
    EXPECT_FLOAT_EQ(o.GetFloat(row, ObjCol::h1), 120.0f);
    const float far = o.GetFloat(row, ObjCol::gd1);
    dialog.heightBox(1)->setValue(60);
    // A lower point seen at the same elevation lies nearer the station.
    EXPECT_LT(o.GetFloat(row, ObjCol::gd1), far);
    EXPECT_TRUE(findControl<QLabel>(&dialog, CHeightDlg::kPoint1Id)->text().startsWith("lng="));
    EXPECT_TRUE(findControl<QLabel>(&dialog, CHeightDlg::kPoint2Id)->text().contains("(ev@1 ="));
    dialog.heightBox(2)->setValue(20000);  // beyond the spinner's range
    EXPECT_FLOAT_EQ(o.GetFloat(row, ObjCol::h2), 10000.0f);
    dialog.reject();
  }
  EXPECT_EQ(saved, 1);  // closing writes the record
  analysisDriver().writeRecord = nullptr;
}

}  // namespace
}  // namespace kv2::test
