// "A": the current clip is adjusted afresh, then analysed as a run of one.
#include "core/clip_reanalysis.h"

#include <gtest/gtest.h>

#include "core/analysis_driver.h"
#include "core/app_state.h"
#include "tests/core/clip_state_fixture.h"

namespace kv2 {
namespace {

class ClipReanalysisTest : public test::ClipStateTest {
 protected:
  void SetUp() override {
    ClipStateTest::SetUp();
    for (int i = 0; i < 3; ++i) clips().SetFloat(clips().AppendLine(), ClipCol::errm, 0.25f);
    clips().DeleteLine(1);
    AnalysisDriver& driver = state().driver;
    // What the batch left behind.
    driver.clipsDone = 3;
    driver.clipsTotal = 7;
    driver.adjustAndCalibrate = [this](AppState& s) {
      errmWhenAdjusted = s.clips->GetFloat(s.currentClip, ClipCol::errm);
      return ++adjusted;
    };
    driver.calibrateClip = [this](AppState&) { return ++batchCalibrated; };
  }

  int adjusted = 0, batchCalibrated = 0;
  float errmWhenAdjusted = 0;
};

TEST_F(ClipReanalysisTest, WithoutACurrentClipNothingHappens) {
  for (int current : {-1, 1, 3}) {  // none, a deleted line, past the table
    SCOPED_TRACE(current);
    state().currentClip = current;
    EXPECT_FALSE(currentClipPresent(state()));
    EXPECT_EQ(analyzeClipAfresh(state()), 0);
  }
  EXPECT_EQ(adjusted, 0);
  EXPECT_FLOAT_EQ(clips().GetFloat(0, ClipCol::errm), 0.25f);
  EXPECT_EQ(state().driver.clipsDone, 3);
}

TEST_F(ClipReanalysisTest, AdjustsTheClipInHandAfterForgettingItsError) {
  // Batch calibration switched on or off makes no difference to "A".
  state().settings.a_pos = 1;
  state().currentClip = 2;
  ASSERT_TRUE(currentClipPresent(state()));
  // No replay thread here: the run cannot start, so no record is written.
  EXPECT_EQ(analyzeClipAfresh(state()), 0);
  EXPECT_EQ(adjusted, 1);
  EXPECT_EQ(batchCalibrated, 0);
  EXPECT_FLOAT_EQ(errmWhenAdjusted, -1.0f);
  EXPECT_FLOAT_EQ(clips().GetFloat(0, ClipCol::errm), 0.25f);
  EXPECT_EQ(state().driver.clipsDone, 1);
  EXPECT_EQ(state().driver.clipsTotal, 1);
}

}  // namespace
}  // namespace kv2
