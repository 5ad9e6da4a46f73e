// Calibration on a synthetic clip whose profile and photometry are known:
// from a disturbed profile the automatic links and the adjustment find the
// true profile again, and the fitted photometric line turns the detector's
// light sums of the meteor into its true magnitudes.
#include <gtest/gtest.h>

#include <cmath>

#include "analysis/analysis_run.h"
#include "analysis/frame_acquisition.h"
#include "analysis/trail_linking.h"
#include "astro/calibration/bmp_file.h"
#include "astro/calibration/calibration_sequence.h"
#include "astro/calibration/mask_auto.h"
#include "astro/calibration/mask_layer.h"
#include "astro/calibration/photometric_fit.h"
#include "astro/calibration/profile_calibration.h"
#include "astro/calibration/star_catalogue.h"
#include "astro/calibration/star_links.h"
#include "core/app_state.h"
#include "tests/support/recording_ui.h"
#include "tests/synth/decoded_clip.h"
#include "tests/synth/truth_json.h"
#include "tools/synth/synth_clip.h"

namespace kv2::test {
namespace {

struct SynthCalibration : ::testing::Test {
  void SetUp() override {
    resetAppState();
    AppState& st = appState();
    ASSERT_EQ(loadStarCatalogue(KV2_SOURCE_DIR "/data/Smap2000S.csv", &st.starCatalogue), 1);
    synth::loadContext("", "", context);
    spec.kind = synth::ObjectKind::Sporadic;
    spec.start = {2026, 8, 12, 22, 30, 0.0, CameraProfile{}.p_tz};
    spec.width = 640;
    spec.height = 480;
    spec.head = 12;
    spec.tail = 10;
    spec.peakMag = -0.5;
    spec.duration = 0.5;
    spec.profile.p_az = 150.0f;
    spec.profile.p_ev = 50.0f;
    spec.profile.p_rot = 2.0f;
    spec.profile.p_vx = 60.0f;
    spec.seed = 7;
    synth::ClipResult result;
    ASSERT_EQ(synth::generateClip(spec, context, dir.path(), result), 1);
    base = result.baseName;
    ASSERT_TRUE(parseTruth(readFile(dir.file(base + ".truth.json")), truth));

    // The clip as loaded: its time, its still image, a star mask built on it.
    st.settings.cx = spec.width;
    st.settings.cy = spec.height;
    st.astro.clipTime.mjdTt = truth.at("mjd_tt").get<double>();
    st.astro.clipTime.lstDeg = truth.at("lst_deg").get<double>();
    ASSERT_EQ(readBmp(dir.file(base + "P.BMP"), &st.stillImage, &st.settings), 1);
    initialMaskLayer(st.stillImage, &st.maskLayer);
    // A star-mask level for the peak-hold still of this camera's noise.
    st.settings.m_slev = 6.0f;
    starMask(&st.maskLayer, st.settings.m_slev, st.settings.m_ssize, st.settings.m_smax);
    // The generator draws stars by their visual magnitude.
    st.settings.bvf = 0.0f;

    CameraProfile& p = st.settings.profile;
    p = spec.profile;
    p.p_az += 1.0f;
    p.p_ev -= 1.0f;
    p.p_rot += 1.0f;
    p.p_vx *= 1.02f;
    buildRadialTable(p, spec.width, &st.astro.lens.radial);
    deriveLine(st);
  }

  ScopedRecordingUi ui;
  TempDir dir;
  synth::SynthContext context;
  synth::ClipSpec spec;
  std::string base;
  JsonValue truth;
};

void calibrate(AppState& st) {
  const CalibrationOutcome out = calibrateLoadedClip(st, true);
  EXPECT_GE(out.fitPoints, 20);
  EXPECT_GE(out.photometricLinks, 6);
}

TEST_F(SynthCalibration, RecoversTheProfileFromADisturbedOne) {
  AppState& st = appState();
  calibrate(st);
  const CameraProfile& p = st.settings.profile;
  EXPECT_LT(meanPixelError(st), 0.5);
  EXPECT_GE(st.calibration.fitPoints.size(), 20u);
  // A degree off at the start; what is left is the give of the centre
  // offset against azimuth and rotation, along which the mean error hardly
  // changes.
  EXPECT_NEAR(p.p_az, spec.profile.p_az, 0.3);
  EXPECT_NEAR(p.p_ev, spec.profile.p_ev, 0.3);
  EXPECT_NEAR(p.p_rot, spec.profile.p_rot, 0.3);
  EXPECT_NEAR(p.p_vx, spec.profile.p_vx, 0.005 * spec.profile.p_vx);
  EXPECT_NEAR(p.p_dx, 0.0, 2.0);
  EXPECT_NEAR(p.p_dy, 0.0, 2.0);
}

TEST_F(SynthCalibration, FittedLineGivesTheMeteorsMagnitude) {
  AppState& st = appState();
  calibrate(st);
  const PhotometricLine line = st.calibration.line;
  EXPECT_LE(line.k, st.settings.magk1);
  EXPECT_GE(line.k, st.settings.magk2);

  // The detector on the decoded frames with the fitted line.
  int w, h;
  std::vector<std::vector<uint8_t>> frames;
  ASSERT_TRUE(decodeClipBgr(dir.file(truth.at("video").get<std::string>()), w, h, frames));
  AnalysisRun& run = st.analysis;
  ASSERT_EQ(prepareRun(run, w, h), 1);
  AnalysisParams params;
  params.inter = 0;
  params.vx = st.settings.profile.p_vx;
  params.photK = line.k;
  params.photC = line.c;
  // Bright stars and the ground are kept out as the capture mask has them.
  const std::string captureMask = readFile(dir.file(base + "M.BMP"));
  ASSERT_GE(captureMask.size(), 54u + static_cast<size_t>(w) * h * 3);
  std::vector<uint8_t> mask(static_cast<size_t>(w) * h, 0);
  const uint8_t* px = reinterpret_cast<const uint8_t*>(captureMask.data()) + 54;
  for (size_t i = 0; i < mask.size(); ++i) mask[i] = (px[3 * i] != 0 || px[3 * i + 1] == 0);
  resetRun(run, params, mask.data());
  ClipTiming timing{truth.at("fps").get<double>(),
                    static_cast<int>(truth.at("frames").get<double>()),
                    static_cast<int>(truth.at("head").get<double>()),
                    static_cast<int>(truth.at("tail").get<double>())};
  setBounds(run, timing, -1, -1);
  for (const auto& frame : frames) acquireFrame(run, frame.data());
  linkTrails(run);
  const Trail* main = nullptr;
  for (int i = 0; i < run.trailCount; ++i)
    if (run.trails[i].len > 0 && (!main || run.trails[i].count > main->count))
      main = &run.trails[i];
  ASSERT_NE(main, nullptr);
  // The brightest frame of the truth and the object measured there.
  const auto& samples = truth.at("samples");
  int brightest = -1;
  for (size_t i = 0; i < samples.size(); ++i)
    if (samples[i].at("visible").get<bool>() &&
        (brightest < 0 ||
         samples[i].at("mag").get<double>() < samples[brightest].at("mag").get<double>()))
      brightest = static_cast<int>(i);
  ASSERT_GE(brightest, 0);
  const FieldObject* at = nullptr;
  for (int i = 0; i < main->len; ++i)
    if (run.objects[main->objects[i]].fno == brightest) at = &run.objects[main->objects[i]];
  ASSERT_NE(at, nullptr);
  EXPECT_NEAR(magnitudeOf(line, at->Lsum), samples[brightest].at("mag").get<double>(), 0.5)
      << "Lsum " << at->Lsum << " line " << line.k << " " << line.c;
}

}  // namespace
}  // namespace kv2::test
