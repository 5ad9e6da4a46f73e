// The pointing sensitivity series: 27 runs over every combination of the
// offsets in nested order az, ev, rot, a summary per run numbered 1 .. 27,
// the clip's results recorded per run, the pointing restored, and a Stop
// ending the series early.
#include "core/pointing_series.h"

#include <gtest/gtest.h>

#include "tests/core/clip_state_fixture.h"

namespace kv2 {
namespace {

class PointingSeriesTest : public test::ClipStateTest {
 protected:
  void SetUp() override {
    ClipStateTest::SetUp();
    state().currentClip = clips().AppendLine();
    CameraProfile& p = state().settings.profile;
    p.p_az = 120.5f;
    p.p_ev = 40.0f;
    p.p_rot = -3.0f;
  }
  void TearDown() override {
    runControl().stopAll = 0;
    ClipStateTest::TearDown();
  }
};

TEST_F(PointingSeriesTest, RunsEveryOffsetInOrderAndRestoresThePointing) {
  struct Seen {
    float az, ev, rot;
  };
  std::vector<Seen> seen;
  std::vector<int> groups;
  PointingSeriesSteps steps;
  steps.analyze = [&](AppState& s) {
    const CameraProfile& p = s.settings.profile;
    seen.push_back({p.p_az, p.p_ev, p.p_rot});
    // The result depends on the pointing, as a real analysis' would.
    s.clips->SetFloat(s.currentClip, ClipCol::mag, p.p_rot);
    s.clips->SetText(s.currentClip, ClipCol::class_, seen.size() % 2 ? "spo" : "_E1");
    return seen.size() % 3 ? 1 : 0;
  };
  steps.writeSummary = [&](AppState&, int group) {
    groups.push_back(group);
    return 1;
  };
  const std::vector<PointingRun> runs = runPointingSeries(state(), steps);
  ASSERT_EQ(runs.size(), 27u);
  ASSERT_EQ(seen.size(), 27u);
  const double d[] = {-0.3, 0.0, 0.3};
  for (int i = 0; i < 27; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(groups[i], i + 1);
    EXPECT_EQ(runs[i].number, i + 1);
    EXPECT_DOUBLE_EQ(runs[i].dAz, d[i / 9]);
    EXPECT_DOUBLE_EQ(runs[i].dEv, d[i / 3 % 3]);
    EXPECT_DOUBLE_EQ(runs[i].dRot, d[i % 3]);
    EXPECT_NEAR(seen[i].az, 120.5 + d[i / 9], 1e-5);
    EXPECT_NEAR(seen[i].ev, 40.0 + d[i / 3 % 3], 1e-5);
    EXPECT_NEAR(seen[i].rot, -3.0 + d[i % 3], 1e-5);
    EXPECT_FLOAT_EQ(runs[i].mag, seen[i].rot);
    EXPECT_EQ(runs[i].className, i % 2 ? "_E1" : "spo");
    EXPECT_EQ(runs[i].analysed, (i + 1) % 3 ? 1 : 0);
  }
  const CameraProfile& p = state().settings.profile;
  EXPECT_EQ(p.p_az, 120.5f);
  EXPECT_EQ(p.p_ev, 40.0f);
  EXPECT_EQ(p.p_rot, -3.0f);
  const std::string report = pointingSeriesReport(runs);
  EXPECT_NE(report.find("27   +0.3   +0.3   +0.3"), std::string::npos) << report;
}

TEST_F(PointingSeriesTest, StopEndsItAndNoClipRunsNothing) {
  int calls = 0;
  PointingSeriesSteps steps;
  steps.analyze = [&](AppState& s) {
    if (++calls == 4) runControl().stopAll = 1;
    s.settings.profile.p_az = 999;  // an analysis that moved the pointing
    return 1;
  };
  EXPECT_EQ(runPointingSeries(state(), steps).size(), 4u);
  EXPECT_EQ(state().settings.profile.p_az, 120.5f);
  runControl().stopAll = 0;
  state().currentClip = -1;
  calls = 0;
  EXPECT_TRUE(runPointingSeries(state(), steps).empty());
  EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace kv2
