// Calibration from a rough first profile on a synthetic clip of known lens
// and pointing: from every disturbed start of a table (pointing up to 3
// degrees, roll up to 3 degrees, field of view up to 10 % off) the fit either
// puts the stars within 0.3 px of where the true profile puts them, or is
// refused and leaves the profile as it was; none is accepted wrong. Star and
// meteor centroids share one pixel convention, so a profile fitted on the
// stars places the meteor where the truth has it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "analysis/analysis_run.h"
#include "analysis/frame_acquisition.h"
#include "analysis/trail_linking.h"
#include "astro/calibration/bmp_file.h"
#include "astro/calibration/calibration_sequence.h"
#include "astro/calibration/mask_auto.h"
#include "astro/calibration/mask_layer.h"
#include "astro/calibration/photometric_fit.h"
#include "astro/calibration/star_catalogue.h"
#include "astro/calibration/star_links.h"
#include "core/app_state.h"
#include "tests/support/recording_ui.h"
#include "tests/synth/decoded_clip.h"
#include "tests/synth/truth_json.h"
#include "tools/synth/synth_clip.h"

namespace kv2::test {
namespace {

struct Disturbance {
  float dAz, dEv, dRot, fovFactor;
};

class CalibrationStart : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    clipDir = new TempDir;
    synth::SynthContext context;
    synth::loadContext("", "", context);
    spec = new synth::ClipSpec;
    spec->kind = synth::ObjectKind::Sporadic;
    spec->start = {2026, 8, 12, 22, 30, 0.0, CameraProfile{}.p_tz};
    spec->width = 640;
    spec->height = 480;
    spec->head = 12;
    spec->tail = 10;
    spec->peakMag = -0.5;
    spec->duration = 0.5;
    spec->profile.p_az = 150.0f;
    spec->profile.p_ev = 50.0f;
    spec->profile.p_rot = 2.0f;
    spec->profile.p_vx = 60.0f;
    spec->seed = 7;
    synth::ClipResult result;
    ASSERT_EQ(synth::generateClip(*spec, context, clipDir->path(), result), 1);
    base = new std::string(result.baseName);
    truth = new JsonValue;
    ASSERT_TRUE(parseTruth(readFile(clipDir->file(*base + ".truth.json")), *truth));
  }
  static void TearDownTestSuite() {
    delete truth;
    delete base;
    delete spec;
    delete clipDir;
  }

  void SetUp() override {
    resetAppState();
    AppState& st = appState();
    ASSERT_EQ(loadStarCatalogue(KV2_SOURCE_DIR "/data/Smap2000S.csv", &st.starCatalogue), 1);
    st.settings.cx = spec->width;
    st.settings.cy = spec->height;
    st.astro.clipTime.mjdTt = (*truth).at("mjd_tt").get<double>();
    st.astro.clipTime.lstDeg = (*truth).at("lst_deg").get<double>();
    ASSERT_EQ(readBmp(clipDir->file(*base + "P.BMP"), &st.stillImage, &st.settings), 1);
    initialMaskLayer(st.stillImage, &st.maskLayer);
    st.settings.m_slev = 6.0f;  // the peak-hold still of this camera's noise
    starMask(&st.maskLayer, st.settings.m_slev, st.settings.m_ssize, st.settings.m_smax);
    st.settings.bvf = 0.0f;  // the generator draws stars by their visual magnitude
  }

  // The profile the calibration starts from.
  void start(const Disturbance& d) {
    AppState& st = appState();
    CameraProfile& p = st.settings.profile;
    p = spec->profile;
    p.p_az += d.dAz;
    p.p_ev += d.dEv;
    p.p_rot += d.dRot;
    p.p_vx *= d.fovFactor;
    buildRadialTable(p, spec->width, &st.astro.lens.radial);
    deriveLine(st);
  }

  // Mean pixel distance between where the profile and the true profile put
  // the catalogue stars of the field.
  static double errorAgainstTruth(AppState& st) {
    LensTables trueLens;
    trueLens.refraction = st.astro.lens.refraction;
    buildRadialTable(spec->profile, spec->width, &trueLens.radial);
    refreshVisibleStars(st);
    double sum = 0;
    int n = 0;
    for (const DisplayStar& d : st.displayList.stars) {
      const int index = d.index < 0 ? ~d.index : d.index;
      double az, ev, tx, ty, x, y;
      starDirection(st, index, &az, &ev);
      if (!projectToPixel(spec->profile, spec->width, spec->height, &trueLens, az, ev, &tx, &ty))
        continue;
      projectToPixel(st.settings.profile, spec->width, spec->height, &st.astro.lens, az, ev, &x,
                     &y);
      sum += std::hypot(x - tx, y - ty);
      ++n;
    }
    return n ? sum / n : 1e9;
  }

  static TempDir* clipDir;
  static synth::ClipSpec* spec;
  static std::string* base;
  static JsonValue* truth;
  ScopedRecordingUi ui;
};

TempDir* CalibrationStart::clipDir = nullptr;
synth::ClipSpec* CalibrationStart::spec = nullptr;
std::string* CalibrationStart::base = nullptr;
JsonValue* CalibrationStart::truth = nullptr;

TEST_F(CalibrationStart, ConvergesOrRefusesFromEveryDisturbedStart) {
  // dAz, dEv, dRot (degrees) and the factor on the field of view.
  const Disturbance table[] = {
      {0, 0, 0, 1.0f},      {1.5f, -1.5f, 0.5f, 1.03f}, {3, 0, 0, 1.0f},
      {0, -3, 0, 1.0f},     {-3, 3, 0, 1.0f},           {0, 0, 3, 1.0f},
      {2, 2, -3, 1.0f},     {0, 0, 0, 1.10f},           {0, 0, 0, 0.90f},
      {-2, 1, 1, 1.05f},    {3, -3, 3, 0.92f},          {-3, -3, -3, 1.08f},
      {1, 2.5f, -2, 0.95f}, {-1.5f, -2.5f, 2.5f, 1.1f},
  };
  int accepted = 0;
  for (const Disturbance& d : table) {
    SCOPED_TRACE(::testing::Message() << "start off by az " << d.dAz << " ev " << d.dEv << " rot "
                                      << d.dRot << " fov x" << d.fovFactor);
    AppState& st = appState();
    start(d);
    const CameraProfile rough = st.settings.profile;
    const CalibrationOutcome out = calibrateLoadedClip(st, false);
    const CalibrationVerdict& v = out.verdict;
    if (v.accepted) {
      ++accepted;
      EXPECT_LT(errorAgainstTruth(st), 0.3) << verdictEvidence(v);
      EXPECT_GE(v.links, kMinCalibrationLinks);
      EXPECT_GE(out.photometricLinks, 6);
    } else {
      // A refusal says why and leaves the rough profile and no links.
      EXPECT_FALSE(v.reason.empty());
      EXPECT_EQ(st.settings.profile.p_az, rough.p_az);
      EXPECT_EQ(st.settings.profile.p_vx, rough.p_vx);
      EXPECT_EQ(out.fitPoints, 0);
    }
  }
  // The search is meant to find this sky from all of them.
  EXPECT_EQ(accepted, static_cast<int>(std::size(table)));
}

// Starts far beyond the search, and a sky without star images: refused,
// never a wrong fit reported good.
TEST_F(CalibrationStart, RefusesWhatItCannotFind) {
  const struct {
    Disturbance d;
    bool clearStars;
  } cases[] = {{{25, -10, 0, 1.0f}, false}, {{0, 0, 40, 1.0f}, false}, {{0, 0, 0, 1.0f}, true}};
  for (const auto& c : cases) {
    SetUp();  // afresh: the state of the case before is gone
    AppState& st = appState();
    start(c.d);
    if (c.clearStars) {
      // An overcast still: no star masks, and none to be built from it.
      for (size_t i = 0; i < st.maskLayer.pixels.size(); i += 3) {
        st.maskLayer.pixels[i + kMaskFlagByte] = 0;
        st.maskLayer.pixels[i + kMaskGreyByte] = 30;
      }
      std::fill(st.stillImage.pixels.begin(), st.stillImage.pixels.end(), 30);
    }
    const CameraProfile rough = st.settings.profile;
    const CalibrationOutcome out = calibrateLoadedClip(st, false);
    EXPECT_FALSE(out.verdict.accepted) << verdictEvidence(out.verdict);
    if (c.clearStars) {
      EXPECT_EQ(out.verdict.reason, "too few stars");
    }
    EXPECT_EQ(st.settings.profile.p_rot, rough.p_rot);
    EXPECT_EQ(out.fitPoints, 0);
  }
}

// A profile fitted on the stars maps the detector's meteor centroids to the
// true directions: the star and meteor centroids count pixels alike.
TEST_F(CalibrationStart, StarFittedProfilePlacesTheMeteorWhereTheTruthHasIt) {
  AppState& st = appState();
  start({1, -1, 0.5f, 1.02f});
  ASSERT_TRUE(calibrateLoadedClip(st, true).verdict.accepted);
  int w, h;
  std::vector<std::vector<uint8_t>> frames;
  ASSERT_TRUE(decodeClipBgr(clipDir->file((*truth).at("video").get<std::string>()), w, h, frames));
  AnalysisRun& run = st.analysis;
  ASSERT_EQ(prepareRun(run, w, h), 1);
  AnalysisParams params;
  params.inter = 0;
  params.vx = st.settings.profile.p_vx;
  const std::string captureMask = readFile(clipDir->file(*base + "M.BMP"));
  ASSERT_GE(captureMask.size(), 54u + static_cast<size_t>(w) * h * 3);
  std::vector<uint8_t> mask(static_cast<size_t>(w) * h, 0);
  const uint8_t* px = reinterpret_cast<const uint8_t*>(captureMask.data()) + 54;
  for (size_t i = 0; i < mask.size(); ++i) mask[i] = (px[3 * i] != 0 || px[3 * i + 1] == 0);
  resetRun(run, params, mask.data());
  ClipTiming timing{(*truth).at("fps").get<double>(),
                    static_cast<int>((*truth).at("frames").get<double>()),
                    static_cast<int>((*truth).at("head").get<double>()),
                    static_cast<int>((*truth).at("tail").get<double>())};
  setBounds(run, timing, -1, -1);
  for (const auto& frame : frames) acquireFrame(run, frame.data());
  linkTrails(run);
  const Trail* main = nullptr;
  for (int i = 0; i < run.trailCount; ++i)
    if (run.trails[i].len > 0 && (!main || run.trails[i].count > main->count))
      main = &run.trails[i];
  ASSERT_NE(main, nullptr);
  // The meteor's well-lit points: the detector's centroid, mapped through the
  // fitted profile and back through the true one, against the truth.
  const auto& samples = (*truth).at("samples");
  double sumX = 0, sumY = 0;
  int n = 0;
  for (int i = 0; i < main->len; ++i) {
    const FieldObject& o = run.objects[main->objects[i]];
    if (o.fno < 0 || o.fno >= static_cast<int>(samples.size()) ||
        !samples[o.fno].at("visible").get<bool>())
      continue;
    if (o.pix < 20) continue;
    double az, ev;
    pixelToHorizontal(st.settings.profile, w, h, &st.astro.lens, o.xc, o.yc, &az, &ev);
    double x, y;
    LensTables trueLens;
    trueLens.refraction = st.astro.lens.refraction;
    buildRadialTable(spec->profile, w, &trueLens.radial);
    projectToPixel(spec->profile, w, h, &trueLens, az, ev, &x, &y);
    sumX += x - samples[o.fno].at("x").get<double>();
    sumY += y - samples[o.fno].at("y").get<double>();
    ++n;
  }
  ASSERT_GE(n, 5);
  // The mean offset over the trail: what a pixel convention would shift.
  EXPECT_LT(std::fabs(sumX / n), 0.1) << sumX / n;
  EXPECT_LT(std::fabs(sumY / n), 0.1) << sumY / n;
}

}  // namespace
}  // namespace kv2::test
