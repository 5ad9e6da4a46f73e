// The analysis run on the application state, and the whole detector on
// synthetic clips rendered in memory: a meteor moving at constant speed over
// a noisy sky, progressive and interlaced in both field orders.
#include "analysis/analysis_session.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "analysis/object_rows.h"
#include "analysis/trail_linking.h"
#include "analysis_fixtures.h"
#include "core/app_state.h"
#include "core/storage/cell_table.h"
#include "core/storage/table_schemas.h"
#include "synthetic_meteor.h"
#include "tests/support/recording_ui.h"

namespace kv2 {
namespace {

using test::kSynthH;
using test::kSynthW;
using test::Meteor;
using test::renderFrame;
// Short names for the synthetic frame size used throughout.
constexpr int kW = kSynthW, kH = kSynthH;

// One clip row, made current: 25 fps, 60 frames, head 20, tail 10, no objects. No video or replay
// thread is involved; tests feed frames to analyseFrame themselves.
class AnalysisSession : public ::testing::Test {
 protected:
  void SetUp() override {
    resetAppState();
    AppState& st = appState();
    st.settings.cx = kW;
    st.settings.cy = kH;
    st.clips = CreateTable(clipSchema);
    st.objects = CreateTable(objectSchema);
    clip = st.clips->AppendLine();
    st.clips->SetInt(clip, ClipCol::oline, -1);
    st.clips->SetFloat(clip, ClipCol::fps, 25);
    st.clips->SetInt(clip, ClipCol::frames, 60);
    st.clips->SetInt(clip, ClipCol::head, 20);
    st.clips->SetInt(clip, ClipCol::tail, 10);
    st.clips->SetInt(clip, ClipCol::maxLev, 255);
    st.currentClip = clip;
  }
  void TearDown() override { resetAppState(); }

  test::ScopedRecordingUi ui;
  int clip = -1;
};

// initRun repairs a clip with no rate, too short a head and no length. The rate falls back to
// 29.97 at this frame height, head is raised to 10 and frames becomes 999999. It also deletes the
// clip's earlier object row and clears the current object. DL comes from p_dloffset.
TEST_F(AnalysisSession, InitRunRepairsTheClipAndRemovesEarlierRows) {
  AppState& st = appState();
  st.clips->SetFloat(clip, ClipCol::fps, 0);
  st.clips->SetInt(clip, ClipCol::head, 3);
  st.clips->SetInt(clip, ClipCol::frames, 0);
  st.settings.p_inter = 0;
  st.settings.p_dloffset = 9;
  st.clipDefaults.fps = 0;
  // A leftover row of the clip, which initRun has to remove.
  appendObjectRow(*st.objects, *st.clips, clip, TrailRow{});
  st.currentObject = 0;
  ASSERT_EQ(initRun(st, nullptr), 1);
  EXPECT_FLOAT_EQ(st.clips->GetFloat(clip, ClipCol::fps), 29.97f);  // 240 rows: NTSC
  EXPECT_EQ(st.clips->GetInt(clip, ClipCol::head), 10);
  EXPECT_EQ(st.clips->GetInt(clip, ClipCol::frames), 999999);
  EXPECT_EQ(st.clips->GetInt(clip, ClipCol::oline), -1);
  EXPECT_EQ(st.objects->IsLinePresent(0), 0u);
  EXPECT_EQ(st.currentObject, -1);
  EXPECT_EQ(st.analysis.headBound, 8);
  EXPECT_EQ(st.analysis.DL, 9);
  EXPECT_EQ(st.analysis.params.inter, 0);
}

TEST_F(AnalysisSession, NoClipNoRun) {
  appState().currentClip = -1;
  EXPECT_EQ(initRun(appState(), nullptr), 0);
}

// An accepted frame returns 1 and advances fieldNo to 2. A call with true and a frame of the wrong
// height both return 0, and only the wrong height adds a message. A stop request returns 0 without
// advancing, and a null frame raises the fatal error.
TEST_F(AnalysisSession, FrameHandlingStopsOnRequestAndWrongSize) {
  AppState& st = appState();
  ASSERT_EQ(initRun(st, nullptr), 1);
  std::vector<uint8_t> frame(3 * kW * kH, 20);
  EXPECT_EQ(analyseFrame(st, frame.data(), kW, kH, false), 1);
  EXPECT_EQ(st.analysis.fieldNo, 2);
  EXPECT_EQ(analyseFrame(st, frame.data(), kW, kH, true), 0);
  EXPECT_EQ(analyseFrame(st, frame.data(), kW, kH - 2, false), 0);
  EXPECT_EQ(ui.ui.messages.size(), 1u);
  runControl().stopRequested = 1;
  EXPECT_EQ(analyseFrame(st, frame.data(), kW, kH, false), 0);
  runControl().stopRequested = 0;
  EXPECT_EQ(st.analysis.fieldNo, 2);
  EXPECT_THROW(analyseFrame(st, nullptr, kW, kH, false), test::FatalRaised);
  st.analysis.steps = kMaxSteps;
  // At kMaxSteps the frame is not analysed, but 1 keeps the replay going.
  EXPECT_EQ(analyseFrame(st, frame.data(), kW, kH, true), 1);  // ignored, but keep replaying
}

TEST(ProgressLine, Format) {
  AnalysisRun run;
  run.tryNo = 2;
  run.DL = 17;
  run.dlAdjust = -3;
  run.steps = 12;
  run.headBound = 56;
  run.endBound = 210;
  run.fieldNo = 69;
  run.litCount = 345;
  // dl shows DL plus dlAdjust (17 - 3 = 14). f shows steps over endBound - headBound (12 / 154)
  // with fieldNo in parentheses. Numbers are right-aligned in fixed widths.
  EXPECT_EQ(progressLine(run), "try=2 dl=14 f=  12 / 154 (  69) count=     345");
}

// renderBbf -1 renders in the field order of the setting; speed 0.35 gives the slow cases.
struct ClipCase {
  const char* name;
  int inter, bbf;
  bool meteor;
  int renderBbf = -1;  // field order of the recording when it differs from the setting
  double speed = 1;    // of the meteor, relative to 6 x 4 px a frame
};

class SyntheticClip : public AnalysisSession, public ::testing::WithParamInterface<ClipCase> {};

// Renders 60 frames with seed 11, stopping early if analyseFrame declines one. It links and
// processes the trails against a gnomonic sky 56 degrees across, matching p_vx. Exactly one row
// must come out. fieldOrderSuspect is set only when the rendered field order differs from the
// setting.
TEST_P(SyntheticClip, FindsTheMeteor) {
  const ClipCase c = GetParam();
  AppState& st = appState();
  st.settings.p_inter = c.inter;
  st.settings.p_bbf = c.bbf;
  st.settings.profile.p_vx = 56;
  const double rate = c.inter ? 50 : 25;
  const Meteor meteor{1.0, 1.6, 60, 50, 150 * c.speed, 100 * c.speed};
  ASSERT_EQ(initRun(st, nullptr), 1);
  std::mt19937 rng(11);
  const int renderBbf = c.renderBbf >= 0 ? c.renderBbf : c.bbf;
  for (int j = 1; j <= 60; ++j) {
    const auto frame = renderFrame(j, c.meteor ? &meteor : nullptr, c.inter, renderBbf, rng);
    if (!analyseFrame(st, frame.data(), kW, kH, false)) break;
  }
  const int trails = linkTrails(st.analysis);
  test::GnomonicSky sky(120, 40, kW / (56 * kDegToRad), kW, kH);
  TrailRow row;
  for (int t = 0; t < trails; ++t) {
    processTrail(st, t, sky, nullptr, &row);
    checkFieldOrder(st, row, "spo");
  }

  int rows = 0;
  for (int l = st.clips->GetInt(clip, ClipCol::oline); l >= 0;
       l = st.objects->GetInt(l, ObjCol::olinenext))
    ++rows;
  ASSERT_EQ(rows, 1) << c.name;
  EXPECT_EQ(st.analysis.fieldOrderSuspect, c.renderBbf >= 0) << c.name;
  if (c.renderBbf >= 0) return;  // the positions zig-zag by design
  if (!c.meteor) {
    EXPECT_EQ(row.sN, 1);
    return;
  }
  // First frame or field at or after t0, last at or before t1. The 1e-9 keeps exact products such
  // as 1.0 x 25 = 25 from moving a frame: 25 and 40 progressive, 50 and 80 interlaced.
  const int fs = static_cast<int>(std::ceil(meteor.t0 * rate - 1e-9));
  const int fe = static_cast<int>(std::floor(meteor.t1 * rate + 1e-9));
  EXPECT_NEAR(row.fs, fs, 2) << c.name;
  EXPECT_NEAR(row.fe, fe, 2) << c.name;
  EXPECT_NEAR(row.x1, meteor.x(row.fs / rate), 1.5) << c.name;
  EXPECT_NEAR(row.y1, meteor.y(row.fs / rate), 1.5) << c.name;
  EXPECT_NEAR(row.x2, meteor.x(row.fe / rate), 1.5) << c.name;
  EXPECT_NEAR(row.y2, meteor.y(row.fe / rate), 1.5) << c.name;

  // Truth on the sky: the great circle through the path and its speed.
  double az, ev, ra0, de0, ra1, de1;
  sky.pixelToHorizontal(meteor.x(meteor.t0), meteor.y(meteor.t0), &az, &ev);
  sky.horizontalToEquatorial(az, ev, &ra0, &de0);
  sky.pixelToHorizontal(meteor.x(meteor.t1), meteor.y(meteor.t1), &az, &ev);
  sky.horizontalToEquatorial(az, ev, &ra1, &de1);
  // The normal of the plane through the true start and end is not unit length, hence the division
  // by norm(n). fabs accepts a pole of either sign, and fmin keeps acos within its domain.
  const Vec3 n = cross(unitVector(ra0, de0), unitVector(ra1, de1));
  const Vec3 pole = unitVector(row.raP, row.dcP);
  EXPECT_LT(std::acos(std::fmin(1, std::fabs(dot(n, pole)) / norm(n))) * kRadToDeg, 1.0) << c.name;
  // The true angular velocity is the arc covered from 0.1 s before to 0.1 s after the row's mid
  // time, divided by 0.2 s; the row must be within 10 % of it.
  const double tm = (row.fs + row.fe) / 2.0 / rate;
  double raA, deA, raB, deB;
  sky.pixelToHorizontal(meteor.x(tm - 0.1), meteor.y(tm - 0.1), &az, &ev);
  sky.horizontalToEquatorial(az, ev, &raA, &deA);
  sky.pixelToHorizontal(meteor.x(tm + 0.1), meteor.y(tm + 0.1), &az, &ev);
  sky.horizontalToEquatorial(az, ev, &raB, &deB);
  const double av = angleBetween(raA, deA, raB, deB) / 0.2;
  EXPECT_NEAR(row.av, av, 0.1 * av) << c.name;
}

// Each case's name becomes its test name.
INSTANTIATE_TEST_SUITE_P(Clips, SyntheticClip,
                         ::testing::Values(ClipCase{"progressive", 0, 0, true},
                                           ClipCase{"interlaced_bbf0", 1, 0, true},
                                           ClipCase{"interlaced_bbf1", 1, 1, true},
                                           ClipCase{"slow_interlaced", 1, 0, true, -1, 0.35},
                                           ClipCase{"swapped_fields", 1, 0, true, 1, 0.35},
                                           ClipCase{"noise_only", 0, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kv2
