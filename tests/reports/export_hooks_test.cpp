// The exports run where the clip code asks for them: an ECSV file after each
// analysis record with AP.ecsv set, the click log when a clip is selected.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/analysis_record.h"
#include "core/app_state.h"
#include "core/clip_hooks.h"
#include "reports/click_log.h"
#include "tests/reports/report_fixture.h"

namespace kv2::test {
namespace {

class ExportHooksTest : public ReportTest {};

TEST_F(ExportHooksTest, AnalysisRecordIsFollowedByTheEcsvFilesWhenAsked) {
  const int clip = addClip("M20100812_231504", 2010, 8, 12, 23, 15, 4.12f);
  addObject(clip, {"PER", -1.2f, 0.634f, 18.25f, 0, 0, 0, 0, 0, 0, 0, 0, 0.0f});
  AppState& state = appState();
  state.currentClip = clip;
  std::snprintf(state.settings.profile.p_lid, sizeof state.settings.profile.p_lid, "Osaka");
  state.settings.profile.p_tz = 32400;
  ASSERT_EQ(WriteAnalysisRecord(state), 1);
  EXPECT_FALSE(std::filesystem::exists(dir.file("2010-08-12T14_15_04_KV2_Osaka_TK1.ecsv")));
  state.settings.ecsv = 1;
  ASSERT_EQ(WriteAnalysisRecord(state), 1);
  // The record carries the current profile, and so does the export.
  EXPECT_TRUE(std::filesystem::exists(dir.file("2010-08-12T14_15_04_KV2_Osaka_TK1.ecsv")));
}

TEST_F(ExportHooksTest, SelectingAClipReplacesTheClicksByItsLog) {
  AppState& state = appState();
  state.clicks = {{1, 2, 3, 4, 5, 6}};
  clipHooks().readClickLog(state, std::string());
  EXPECT_TRUE(state.clicks.empty());
  const int clip = addClip("M20100812_231504", 2010, 8, 12, 23, 15, 4.12f);
  state.currentClip = clip;
  state.clicks = {{10.5f, 20.5f, 30.25f, 40.25f, 50.25f, 60.25f}};
  ASSERT_EQ(WriteClickLog(state), 1);
  state.clicks.clear();
  clipHooks().readClickLog(state, clickLogPath(clips(), clip));
  ASSERT_EQ(state.clicks.size(), 1u);
  EXPECT_FLOAT_EQ(state.clicks[0].ra, 30.25f);
}

}  // namespace
}  // namespace kv2::test
