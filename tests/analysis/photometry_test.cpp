// Object-row magnitudes, the brightest object, the peak line of a trail and
// the clip summary rebuilt from the object chain.
#include "analysis/photometry.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/app_state.h"
#include "core/storage/table_schemas.h"
#include "tests/support/recording_ui.h"

namespace kv2::test {
namespace {

struct Photometry : ::testing::Test {
  void SetUp() override {
    // Resetting before building the tables gives each test a fresh state; TearDown resets again.
    resetAppState();
    AppState& st = appState();
    st.clips = CreateTable(clipSchema);
    st.objects = CreateTable(objectSchema);
    clip = st.clips->AppendLine();
    st.clips->SetInt(clip, ClipCol::oline, -1);
  }
  void TearDown() override { resetAppState(); }
  // Appends an object row with mag, sec, class and cdeg to the clip's chain.
  int row(float mag, float sec, const char* cls, float cdeg = 0) {
    AppState& st = appState();
    const int r = st.objects->AppendLine();
    st.objects->SetFloat(r, ObjCol::mag, mag);
    st.objects->SetFloat(r, ObjCol::sec, sec);
    st.objects->SetText(r, ObjCol::class_, cls);
    st.objects->SetFloat(r, ObjCol::cdeg, cdeg);
    st.objects->SetInt(r, ObjCol::olinenext, -1);
    // last < 0 means the chain is still empty, so the clip's oline takes the first row.
    if (last < 0)
      st.clips->SetInt(clip, ClipCol::oline, r);
    else
      st.objects->SetInt(last, ObjCol::olinenext, r);
    last = r;
    return r;
  }
  ScopedRecordingUi ui;
  int clip = -1, last = -1;
};

TEST_F(Photometry, RowMagnitudeAndTheBrightestRow) {
  CKTABLE& objects = *appState().objects;
  const PhotometricLine line{-2.5, 10.0};
  BrightestObject brightest;
  Trail t;
  t.lsum = 1000;
  const int a = row(0, 0, "spo"), b = row(0, 0, "spo"), c = row(0, 0, "spo");
  // With k = -2.5 and c = 10, lsum 1000 gives -2.5 × log10(1000) + 10 = 2.5, and Lmax takes the
  // trail's lsum.
  EXPECT_DOUBLE_EQ(rowPhotometry(objects, a, t, line, &brightest), 2.5);
  EXPECT_FLOAT_EQ(objects.GetFloat(a, ObjCol::Lmax), 1000.0f);
  rowPhotometry(objects, b, t, line, &brightest);  // equal: the earlier row stays
  t.lsum = 0.5;
  // lsum 0.5 yields 10.0, the same value lsum 1 would give on this line.
  EXPECT_DOUBLE_EQ(rowPhotometry(objects, c, t, line, &brightest), 10.0);
  // b only ties a and c is dimmer (a larger magnitude), so a stays the brightest.
  EXPECT_EQ(brightest.row, a);
  // Changed after the row was measured, so the 1.25 that follows shows that applying reads the
  // row's current sec.
  objects.SetFloat(a, ObjCol::sec, 1.25f);
  applyBrightestObject(*appState().clips, objects, clip, brightest);
  EXPECT_FLOAT_EQ(appState().clips->GetFloat(clip, ClipCol::mag), 2.5f);
  EXPECT_FLOAT_EQ(appState().clips->GetFloat(clip, ClipCol::sec), 1.25f);
  EXPECT_STREQ(appState().clips->GetTextOrEmpty(clip, ClipCol::class_), "spo");
}

TEST_F(Photometry, ClipSummaryFromTheChain) {
  CKTABLE& clips = *appState().clips;
  clipPhotometry(clips, *appState().objects, clip);  // no object
  EXPECT_FLOAT_EQ(clips.GetFloat(clip, ClipCol::mag), 0.0f);
  EXPECT_STREQ(clips.GetTextOrEmpty(clip, ClipCol::class_), "");
  row(3.0f, 0.5f, "spo", 0.2f);
  row(1.0f, 0.7f, "PER", 0.4f);
  // The smallest magnitude wins and the tie goes to the earlier PER row; cdegmax takes the largest
  // cdeg of all rows, 0.4.
  row(1.0f, 0.9f, "__noise", 0.1f);  // equal: the earlier row wins
  clipPhotometry(clips, *appState().objects, clip);
  EXPECT_FLOAT_EQ(clips.GetFloat(clip, ClipCol::mag), 1.0f);
  EXPECT_FLOAT_EQ(clips.GetFloat(clip, ClipCol::sec), 0.7f);
  EXPECT_STREQ(clips.GetTextOrEmpty(clip, ClipCol::class_), "PER");
  EXPECT_FLOAT_EQ(clips.GetFloat(clip, ClipCol::cdegmax), 0.4f);
}

TEST_F(Photometry, RowsWithoutAMagnitudeKeepTheClipValues) {
  CKTABLE& clips = *appState().clips;
  clips.SetFloat(clip, ClipCol::mag, 2.0f);
  clips.SetText(clip, ClipCol::class_, "KCG");
  // Magnitudes 99 and 120 count as no magnitude, so the clip keeps 2.0 and KCG.
  row(99.0f, 0.5f, "spo");
  row(120.0f, 0.5f, "spo");
  clipPhotometry(clips, *appState().objects, clip);
  EXPECT_FLOAT_EQ(clips.GetFloat(clip, ClipCol::mag), 2.0f);
  EXPECT_STREQ(clips.GetTextOrEmpty(clip, ClipCol::class_), "KCG");
}

TEST_F(Photometry, PeakLineOfATrail) {
  static AnalysisRun run;
  run.objects.assign(4, FieldObject{});
  const double sums[] = {100, 1000, 1000, 10};
  for (int i = 0; i < 4; ++i) {
    // Frame numbers 10, 12, 14 and 16.
    run.objects[i].fno = 10 + 2 * i;
    run.objects[i].Lsum = sums[i];
  }
  Trail t;
  t.len = 4;
  for (int i = 0; i < 4; ++i) t.objects[i] = i;
  // The first maximum, 1000 at frame 12, gives -2.5 × 3 + 10 = 2.50; the span 10..16 holds 7
  // frames and (12 − 10) / (16 − 10) = 0.33.
  EXPECT_EQ(peakLine(run, t, PhotometricLine{-2.5, 10}),
            "---- peak mag 2.50 at 12, (10..16,7 sample) peak_pos_ratio = 0.33\n");
  t.len = 1;  // one frame: no line
  EXPECT_EQ(peakLine(run, t, PhotometricLine{-2.5, 10}), "");
}

}  // namespace
}  // namespace kv2::test

#include "core/calibration_slots.h"

namespace kv2::test {
namespace {

TEST_F(Photometry, DriverSlotsGiveTheClipItsBrightestRow) {
  AnalysisDriver driver;
  installCalibrationSlots(driver);
  AppState& st = appState();
  st.settings.maxm = 2.0f;  // the default line: k = -2.5, c = 2 + 2.5 log10(255)
  st.analysis.trails.assign(2, Trail{});
  st.analysis.trails[0].lsum = 100;
  st.analysis.trails[1].lsum = 1000;
  const int a = row(0, 0.5f, "spo"), b = row(0, 0.8f, "PER");
  driver.photometry(st, a, 0, TrailRow{}, nullptr);
  driver.photometry(st, b, 1, TrailRow{}, nullptr);
  driver.clipSummary(st, clip);
  const double c = 2 + 2.5 * std::log10(255.0);
  // Trail 1 is the brighter: -2.5 × log10(1000) + c = -7.5 + c, and the class comes from row b.
  EXPECT_NEAR(st.clips->GetFloat(clip, ClipCol::mag), -7.5 + c, 1e-4);
  EXPECT_STREQ(st.clips->GetTextOrEmpty(clip, ClipCol::class_), "PER");
  EXPECT_TRUE(validStarLinks(st).links.empty());
}

TEST_F(Photometry, AResetForgetsTheBrightestRowOfARunUnderWay) {
  // A run ended by a reset (an interrupted test, a new engine object) must
  // not hand its brightest row to the next clip summary.
  installCalibrationSlots(appState().driver);
  appState().analysis.trails.assign(1, Trail{});
  appState().analysis.trails[0].lsum = 1000;
  // Leaves row a recorded as the brightest of a run that never gets its summary.
  appState().driver.photometry(appState(), row(0, 0.5f, "PER"), 0, TrailRow{}, nullptr);
  // Makes row() start a new chain for the fresh clip that SetUp creates.
  last = -1;
  SetUp();  // resetAppState and a fresh clip with one row of its own
  AppState& st = appState();
  installCalibrationSlots(st.driver);
  row(3.0f, 0.2f, "spo");
  st.clips->SetFloat(clip, ClipCol::mag, 7.0f);
  st.driver.clipSummary(st, clip);
  // The clip keeps its 7.0 and gets no class although its own row has 3.0, so nothing from before
  // the reset reaches the summary.
  EXPECT_FLOAT_EQ(st.clips->GetFloat(clip, ClipCol::mag), 7.0f);
  EXPECT_STREQ(st.clips->GetTextOrEmpty(clip, ClipCol::class_), "");
}

}  // namespace
}  // namespace kv2::test
