// The capture-log buttons of the Uty page: "Ccsv->Prof" saves the chosen
// log's camera as a profile file; "Ccsv->A.XML" asks first and, declined,
// writes no record.
#include <gtest/gtest.h>

#include <QPushButton>
#include <filesystem>
#include <string>

#include "core/analysis_record.h"
#include "core/app_state.h"
#include "tests/reports/report_fixture.h"
#include "ui/control_id.h"
#include "views/page_uty.h"

namespace kv2::test {
namespace {

class UtyCaptureLog : public ReportTest {
 protected:
  void SetUp() override {
    ReportTest::SetUp();
    buildNight();
    appState().programDir = dir.path();
    page = new CPageUty;
  }
  void TearDown() override {
    delete page;
    ReportTest::TearDown();
  }
  void click(int id) {
    auto* button = findControl<QPushButton>(page, id);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled());
    button->click();
  }
  CPageUty* page = nullptr;
};

TEST_F(UtyCaptureLog, ProfileButtonSavesTheLogsCamera) {
  // Values 0 ... 107 after field 2; 59 says the line carries a camera, 74 is
  // its longitude, 82 its field of view and 107 its pixel aspect.
  std::string line = "1,M20100812_231504_Andes_AN1.avi,x";
  for (int v = 0; v <= 107; ++v)
    line += "," + std::string(v == 59    ? "1"
                              : v == 74  ? "141.25"
                              : v == 82  ? "56.0"
                              : v == 107 ? "1.0"
                                         : "0");
  const std::string log = dir.file("C20100812.csv");
  writeFile(log, "header\n" + line + "\n");
  const std::string saved = dir.file("PROF/cam.XML");
  ui.ui.queueChoice(log);
  ui.ui.queueChoice(saved);
  click(CPageUty::kCaptureProfileId);
  const std::string profile = readFile(saved);
  EXPECT_NE(profile.find("lng=\"141.25"), std::string::npos) << profile;
  EXPECT_NE(profile.find("lid=\"Andes\""), std::string::npos) << profile;
  EXPECT_STREQ(appState().settings.profile.p_sid, "AN1");
}

TEST_F(UtyCaptureLog, RecordsButtonAsksFirst) {
  writeFile(dir.file("C20100812.csv"), "header\n");
  ui.ui.setDefaultAnswer(Answer::No);
  click(CPageUty::kCaptureRecordsId);
  ASSERT_EQ(ui.ui.questions.size(), 1u);
  EXPECT_EQ(ui.ui.questions[0], "Create A.XML for all clips (overwrite) OK?");
  for (int line = 0; line < clips().lineCount(); ++line) {
    if (clips().IsLinePresent(line)) {
      EXPECT_FALSE(std::filesystem::exists(analysisRecordPath(clips(), line)));
    }
  }
}

}  // namespace
}  // namespace kv2::test
