// The classification operations on the program's state: the driver's
// classification slot, the stream and E-class choices, re-class and the
// selection of an object.
#include "analysis/classification_ops.h"

#include <gtest/gtest.h>

#include "astro/sun_newcomb.h"
#include "core/analysis_driver.h"
#include "core/app_state.h"
#include "core/engine_slots.h"
#include "tests/analysis/classification_fixture.h"

namespace kv2::test {
namespace {

class ClassificationOps : public ClassificationTest {
 protected:
  void SetUp() override {
    resetAppState();  // before the fixture's tables: it starts a fresh string pool
    ClassificationTest::SetUp();
    AppState& state = appState();
    state.streams = streams;
    state.objects = objects;
    state.eClasses = CreateTable(eClassSchema);
    bird = state.eClasses->AppendLine();
    state.eClasses->SetText(bird, EClassCol::e_class, "_bird");
    state.settings.profile.p_lng = sky.lng;
    state.settings.profile.p_lat = sky.lat;
    state.settings.profile.p_alt = sky.alt;
    state.astro.clipTime.mjdTt = sky.mjdTt;
    state.astro.clipTime.jdTt = sky.mjdTt + 2400000.5;
    state.astro.clipTime.lstDeg = sky.lstDeg;
    sky.solarLongitude = solarLongitude(state.astro.clipTime.jdTt);
    per = addStream({"PER", 140, 123, 147, 49, 58, 59});
    double vInf;
    apparentRadiant(per, &ra, &dec, &vInf);
    row = meteorRow(ra, dec, 30, 200, vInf);
    state.currentObject = row;
    hooks.saveRecord = [this](AnalysisLayerState&) { return ++saved, 1; };
    hooks.clipSummary = [this](AnalysisLayerState&, int) { ++summaries; };
    hooks.loadClip = [](AnalysisLayerState&, int) {};
    state.reclass = hooks;
  }
  void TearDown() override {
    AppState& state = appState();
    FreeTable(state.eClasses);
    state.eClasses = nullptr;
    state.streams = nullptr;  // the fixture's
    state.objects = nullptr;
    ClassificationTest::TearDown();
    resetAppState();
  }

  ReclassHooks hooks;
  int saved = 0, summaries = 0;
  int per = -1, row = -1, bird = -1;
  double ra = 0, dec = 0;
};

TEST_F(ClassificationOps, DriverSlotClassesAndPlacesTheRow) {
  AnalysisDriver driver;
  installClassification(driver);
  ASSERT_TRUE(driver.classify);
  EXPECT_EQ(driver.classify(appState(), row, nullptr), "PER");
  EXPECT_GT(objects->GetFloat(row, ObjCol::h1), 100);  // a Perseid starts high
  EXPECT_NE(objects->GetFloat(row, ObjCol::lng1), -999);
  EXPECT_NE(objects->GetFloat(row, ObjCol::lng2), -999);  // on the radiant line
  // A sporadic meteor gets its start point only.
  const int spo = meteorRow(ra + 40, dec - 30, 30, 200, 40);
  EXPECT_EQ(driver.classify(appState(), spo, nullptr), "spo");
  EXPECT_EQ(objects->GetFloat(spo, ObjCol::h1), 100);
  EXPECT_EQ(objects->GetFloat(spo, ObjCol::lng2), -999);
  EXPECT_EQ(objects->GetFloat(spo, ObjCol::len), 0);
}

TEST_F(ClassificationOps, StreamAndEClassChosenByHand) {
  AppState& state = appState();
  EXPECT_EQ(chooseStream(state, 0), 0);
  EXPECT_EQ(cls(row), "spo");
  EXPECT_EQ(objects->GetUnsigned(row, ObjCol::m), 1u);
  EXPECT_EQ(objects->GetFloat(row, ObjCol::rat), -1);
  EXPECT_EQ(objects->GetFloat(row, ObjCol::h1), 100);  // the start point at the default height
  EXPECT_EQ(chooseStream(state, per), 1);
  EXPECT_EQ(cls(row), "PER");
  EXPECT_EQ(streams->GetUnsigned(per, StreamCol::sel), 1u);
  EXPECT_EQ(saved, 2);
  EXPECT_GE(summaries, 2);
  // Matching over all streams leaves a hand-chosen row alone; re-class
  // types it again and so drops the hand-chosen stream.
  EXPECT_EQ(chooseEClass(state, bird), 1);
  EXPECT_EQ(cls(row), "_bird");
  EXPECT_EQ(streams->GetUnsigned(per, StreamCol::sel), 0u);
  EXPECT_EQ(saved, 3);
  EXPECT_EQ(reclassObject(state, row), 0);
  EXPECT_EQ(cls(row), "spo");
  EXPECT_EQ(saved, 4);
  // Not hand-chosen: re-class matches the stream again.
  objects->SetUnsigned(row, ObjCol::m, 0);
  EXPECT_EQ(reclassObject(state, row), 1);
  EXPECT_EQ(cls(row), "PER");
  // No current object: nothing happens.
  state.currentObject = -1;
  EXPECT_EQ(chooseStream(state, per), 0);
  EXPECT_EQ(chooseEClass(state, bird), 0);
}

TEST_F(ClassificationOps, SelectingAnObjectFillsTheStreamColumns) {
  AppState& state = appState();
  const int other = addStream({"GEM", 262, 256, 266, 113, 32, 34});
  ASSERT_EQ(reclassObject(state, row), 1);
  selectObject(state, row);
  EXPECT_EQ(state.currentObject, row);
  EXPECT_EQ(streams->GetUnsigned(per, StreamCol::sel), 1u);
  EXPECT_EQ(streams->GetUnsigned(other, StreamCol::sel), 0u);
  EXPECT_EQ(streams->GetFloat(per, StreamCol::dR), objects->GetFloat(row, ObjCol::dr));
  EXPECT_EQ(streams->GetFloat(per, StreamCol::vgc), objects->GetFloat(row, ObjCol::Vo));
  EXPECT_EQ(streams->GetFloat(other, StreamCol::vgc), 0);
  EXPECT_EQ(streams->GetInt(other, StreamCol::valid), 1);
  EXPECT_NEAR(streams->GetFloat(other, StreamCol::dsol), wrapSigned180(sky.solarLongitude - 262),
              1e-3);
  EXPECT_EQ(streams->GetFloat(0, StreamCol::dsol), 0);
}

}  // namespace
}  // namespace kv2::test
