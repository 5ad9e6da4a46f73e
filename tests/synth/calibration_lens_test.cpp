// Calibration of a camera whose lens is not the default one: from the
// profile a new observer types in (pointing off, field of view 3 % off, the
// default lens terms, no axis offset) the batch fit reaches every star of
// the image, corners included; and the acceptance test refuses a profile
// whose centre is right and whose corners are not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "astro/calibration/bmp_file.h"
#include "astro/calibration/calibration_sequence.h"
#include "astro/calibration/mask_auto.h"
#include "astro/calibration/mask_layer.h"
#include "astro/calibration/photometric_fit.h"
#include "astro/calibration/star_catalogue.h"
#include "astro/calibration/star_links.h"
#include "core/app_state.h"
#include "tests/support/recording_ui.h"
#include "tests/synth/truth_json.h"
#include "tools/synth/synth_clip.h"

namespace kv2::test {
namespace {

class CalibrationLens : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    clipDir = new TempDir;
    synth::SynthContext context;
    synth::loadContext("", "", context);
    spec = new synth::ClipSpec;
    spec->kind = synth::ObjectKind::Sporadic;
    spec->start = {2026, 8, 13, 0, 45, 0.0, CameraProfile{}.p_tz};
    spec->head = 12;
    spec->tail = 10;
    CameraProfile& p = spec->profile;
    p.p_az = 110.0f;
    p.p_ev = 48.0f;
    p.p_rot = -1.5f;
    p.p_vx = 60.0f;
    p.p_k2 = -0.07f;  // a stronger barrel than the default terms
    p.p_k3 = 0.12f;
    p.p_dx = -2.0f;
    p.p_dy = 1.5f;
    spec->seed = 23;
    synth::ClipResult result;
    ASSERT_EQ(synth::generateClip(*spec, context, clipDir->path(), result), 1);
    base = new std::string(result.baseName);
    JsonValue truth;
    ASSERT_TRUE(parseTruth(readFile(clipDir->file(*base + ".truth.json")), truth));
    mjdTt = truth.at("mjd_tt").get<double>();
    lstDeg = truth.at("lst_deg").get<double>();
  }
  static void TearDownTestSuite() {
    delete base;
    delete spec;
    delete clipDir;
  }

  // The still and its star mask as batch analysis makes them (default
  // settings), and the profile p in force.
  void load(const CameraProfile& p) {
    resetAppState();
    AppState& st = appState();
    ASSERT_EQ(loadStarCatalogue(KV2_SOURCE_DIR "/data/Smap2000S.csv", &st.starCatalogue), 1);
    st.settings.cx = spec->width;
    st.settings.cy = spec->height;
    st.astro.clipTime.mjdTt = mjdTt;
    st.astro.clipTime.lstDeg = lstDeg;
    ASSERT_EQ(readBmp(clipDir->file(*base + "P.BMP"), &st.stillImage, &st.settings), 1);
    initialMaskLayer(st.stillImage, &st.maskLayer);
    starMask(&st.maskLayer, st.settings.m_slev, st.settings.m_ssize, st.settings.m_smax);
    st.settings.profile = p;
    buildRadialTable(p, spec->width, &st.astro.lens.radial);
    deriveLine(st);
  }

  // The truth with the default lens terms and no axis offset.
  static CameraProfile defaultLens(CameraProfile p) {
    const CameraProfile defaults;
    p.p_k2 = defaults.p_k2;
    p.p_k3 = defaults.p_k3;
    p.p_k4 = defaults.p_k4;
    p.p_dx = p.p_dy = 0;
    return p;
  }

  // Distances between where the profile in force and the truth put every
  // catalogue star to magnitude 6.5 that falls on the image, sorted.
  static std::vector<double> starErrors(AppState& st) {
    LensTables trueLens;
    trueLens.refraction = st.astro.lens.refraction;
    buildRadialTable(spec->profile, spec->width, &trueLens.radial);
    std::vector<double> d;
    for (int i = 0; i < st.starCatalogue.count(); ++i) {
      if (st.starCatalogue.mag[i] > 6.5f) continue;
      double az, ev, tx, ty, x, y;
      starDirection(st, i, &az, &ev);
      if (ev < 0 ||
          !projectToPixel(spec->profile, spec->width, spec->height, &trueLens, az, ev, &tx, &ty))
        continue;
      projectToPixel(st.settings.profile, spec->width, spec->height, &st.astro.lens, az, ev, &x,
                     &y);
      d.push_back(std::hypot(x - tx, y - ty));
    }
    std::sort(d.begin(), d.end());
    return d;
  }

  static TempDir* clipDir;
  static synth::ClipSpec* spec;
  static std::string* base;
  static double mjdTt, lstDeg;
  ScopedRecordingUi ui;
};

TempDir* CalibrationLens::clipDir = nullptr;
synth::ClipSpec* CalibrationLens::spec = nullptr;
std::string* CalibrationLens::base = nullptr;
double CalibrationLens::mjdTt = 0;
double CalibrationLens::lstDeg = 0;

TEST_F(CalibrationLens, FromTheDefaultLensEveryStarComesWithinAPixel) {
  for (const double scale : {1.0, 2.0}) {
    SCOPED_TRACE(::testing::Message() << "start offsets x" << scale);
    CameraProfile rough = defaultLens(spec->profile);
    rough.p_az += static_cast<float>(1.5 * scale);
    rough.p_ev -= static_cast<float>(1.0 * scale);
    rough.p_rot += static_cast<float>(0.5 * scale);
    rough.p_vx *= static_cast<float>(1 + 0.03 * scale);
    load(rough);
    AppState& st = appState();
    ASSERT_GT(starErrors(st).back(), 15.0) << "the start is far off in the corners";
    const CalibrationOutcome out = calibrateLoadedClip(st, false);
    ASSERT_TRUE(out.verdict.accepted) << verdictEvidence(out.verdict);
    const std::vector<double> errors = starErrors(st);
    ASSERT_GT(errors.size(), 100u);
    EXPECT_LE(errors[errors.size() / 2], 0.3);
    // The fit of the pointing alone left 7 px and more at the corners.
    EXPECT_LE(errors.back(), 1.0) << "worst " << errors.back();
  }
}

TEST_F(CalibrationLens, AGoodCentreWithWrongCornersIsRefused) {
  load(spec->profile);
  autoLink(appState());
  const CalibrationVerdict truth = judgeLoadedProfile(appState());
  EXPECT_TRUE(truth.accepted) << verdictEvidence(truth);

  // The default lens terms on the true pointing and axis: right near the
  // axis, pixels off towards the corners.
  CameraProfile wrongLens = spec->profile;
  wrongLens.p_k2 = CameraProfile{}.p_k2;
  wrongLens.p_k3 = CameraProfile{}.p_k3;
  // The same scale at the axis: k1 = 1 - k2 - k3 over the field of view.
  const double k1True = 1.0 - spec->profile.p_k2 - spec->profile.p_k3;
  const double k1Wrong = 1.0 - wrongLens.p_k2 - wrongLens.p_k3;
  wrongLens.p_vx = static_cast<float>(spec->profile.p_vx * k1Wrong / k1True);
  load(wrongLens);
  AppState& st = appState();
  autoLink(st);
  const std::vector<double> errors = starErrors(st);
  ASSERT_LT(errors[errors.size() / 4], 1.0);
  ASSERT_GT(errors.back(), 5.0);
  const CalibrationVerdict wrong = judgeLoadedProfile(st);
  EXPECT_FALSE(wrong.accepted) << verdictEvidence(wrong);
  EXPECT_EQ(wrong.reason, "poor fit");
  EXPECT_LT(wrong.outerShare, kMinBrightShare);
  // The links near the axis and the brightest stars alone would pass it.
  EXPECT_LE(wrong.meanPixels, kMaxCalibrationMeanPixels);
  EXPECT_GE(wrong.brightShare, kMinBrightShare);
}

}  // namespace
}  // namespace kv2::test
