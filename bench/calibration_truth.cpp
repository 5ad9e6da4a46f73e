// How close batch calibration brings a rough first profile to the truth.
// Generated clips of known lens (two fields of view, a strong wide-angle
// lens, interlaced and progressive, a dense and a sparse sky) are calibrated
// as batch analysis does (default settings, star mask from the still) from
// the profile a new observer types in: the pointing 1.5 degrees off in
// azimuth, 1 degree in elevation, 0.5 degrees in roll, the field of view 3 %
// off, the default lens terms and no axis offset; and from twice those
// offsets. Counters per clip and start: accepted, the reported residual
// (mean and 90th percentile of the links), and the true star error: the
// distance between where the calibrated profile and where the true profile
// put every catalogue star to magnitude 6.5 that falls on the image (median
// and maximum); start_max_px is that maximum for the rough start.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "astro/calibration/bmp_file.h"
#include "astro/calibration/calibration_sequence.h"
#include "astro/calibration/mask_auto.h"
#include "astro/calibration/mask_layer.h"
#include "astro/calibration/photometric_fit.h"
#include "astro/calibration/star_catalogue.h"
#include "astro/calibration/star_links.h"
#include "astro/lens_model.h"
#include "core/app_state.h"
#include "tools/synth/synth_clip.h"

namespace {

struct TruthCase {
  const char* name;
  int width, height;
  bool interlaced;
  float az, ev, rot, fov, k2, k3, k4, dx, dy;
  double skyLevel, readNoise, starLimit;
  int hour, minute;
};

// The lenses differ from the default terms (k2 -0.03, k3 0.06), as a real
// camera's do.
const TruthCase kCases[] = {
    {"56deg_progressive", 640, 480, false, 150, 50, 2, 56, -0.06f, 0.11f, 0, 2.5f, -1.5f, 22, 1.6,
     7.0, 22, 30},
    {"64deg_interlaced", 640, 480, true, 60, 40, -3, 64, 0.0f, 0.02f, 0, -3.0f, 2.0f, 22, 1.6, 7.0,
     23, 10},
    {"64deg_dense", 640, 480, false, 250, 55, 1, 64, -0.04f, 0.10f, 0, 1.0f, 3.0f, 5, 0.5, 8.0, 1,
     40},
    {"100deg_strong_lens", 640, 480, false, 200, 62, 0, 100, -0.12f, 0.28f, 0, -2.0f, -2.0f, 22,
     1.6, 7.0, 2, 15},
    {"48deg_sparse", 720, 480, true, 30, 35, 4, 48, -0.02f, 0.08f, 0, 1.5f, 1.0f, 40, 3.0, 6.0, 3,
     20},
    // Held out: cameras the fit's settings were not chosen on.
    {"60deg_held_out", 640, 480, false, 300, 38, 3, 60, -0.05f, 0.09f, 0, 1.0f, -2.5f, 22, 1.6, 7.0,
     21, 50},
    {"52deg_held_out_interlaced", 720, 480, true, 20, 55, -2, 52, -0.04f, 0.10f, 0, -1.5f, 1.0f, 25,
     1.8, 7.0, 0, 30},
    {"70deg_held_out_800x600", 800, 600, false, 210, 42, 1, 70, -0.08f, 0.14f, 0, 3.0f, 2.0f, 18,
     1.2, 7.5, 3, 0},
};
constexpr int kCaseCount = sizeof kCases / sizeof kCases[0];

struct Clip {
  kv2::CameraProfile truth;
  std::string still;
  double mjdTt = 0, lstDeg = 0;
};

double jsonNumber(const std::string& text, const std::string& key) {
  const size_t at = text.find("\"" + key + "\"");
  if (at == std::string::npos) return 0;
  return std::stod(text.substr(text.find(':', at) + 1));
}

Clip makeClip(int index) {
  const TruthCase& c = kCases[index];
  Clip clip;
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("kv2_bench_calibration_truth_" + std::to_string(index));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  kv2::synth::SynthContext context;
  kv2::synth::loadContext("", "", context);
  context.starLimit = c.starLimit;
  kv2::synth::ClipSpec spec;
  spec.kind = kv2::synth::ObjectKind::Sporadic;
  spec.start = {2026, 8, 12, c.hour, c.minute, 0.0, kv2::CameraProfile{}.p_tz};
  if (c.hour < 12) spec.start.day = 13;
  spec.width = c.width;
  spec.height = c.height;
  spec.interlaced = c.interlaced;
  spec.head = 12;
  spec.tail = 10;
  spec.skyLevel = c.skyLevel;
  spec.readNoise = c.readNoise;
  kv2::CameraProfile& p = spec.profile;
  p.p_az = c.az;
  p.p_ev = c.ev;
  p.p_rot = c.rot;
  p.p_vx = c.fov;
  p.p_k2 = c.k2;
  p.p_k3 = c.k3;
  p.p_k4 = c.k4;
  p.p_dx = c.dx;
  p.p_dy = c.dy;
  spec.seed = 11 + index;
  kv2::synth::ClipResult result;
  kv2::synth::generateClip(spec, context, dir.string(), result);
  clip.truth = spec.profile;
  clip.still = (dir / (result.baseName + "P.BMP")).string();
  std::ifstream in(dir / (result.baseName + ".truth.json"));
  std::stringstream text;
  text << in.rdbuf();
  clip.mjdTt = jsonNumber(text.str(), "mjd_tt");
  clip.lstDeg = jsonNumber(text.str(), "lst_deg");
  return clip;
}

const Clip& clip(int index) {
  static std::vector<Clip> made;
  if (made.empty())
    for (int i = 0; i < kCaseCount; ++i) made.push_back(makeClip(i));
  return made[index];
}

// The profile typed in from what the observer knows, offsets times scale.
kv2::CameraProfile roughStart(const kv2::CameraProfile& truth, double scale) {
  kv2::CameraProfile p = truth;
  p.p_az = static_cast<float>(truth.p_az + 1.5 * scale);
  p.p_ev = static_cast<float>(truth.p_ev - 1.0 * scale);
  p.p_rot = static_cast<float>(truth.p_rot + 0.5 * scale);
  p.p_vx = static_cast<float>(truth.p_vx * (1 + 0.03 * scale));
  const kv2::CameraProfile defaults;
  p.p_k2 = defaults.p_k2;
  p.p_k3 = defaults.p_k3;
  p.p_k4 = defaults.p_k4;
  p.p_dx = 0;
  p.p_dy = 0;
  p.p_yx = 1;
  return p;
}

struct StarError {
  double median = -1, max = -1;
  int stars = 0;
};

// Distances between where profile and truth put the catalogue stars to
// magnitude 6.5 that the truth puts on the image.
StarError trueStarError(kv2::AppState& st, const kv2::CameraProfile& profile,
                        const kv2::CameraProfile& truth) {
  const int w = st.settings.cx, h = st.settings.cy;
  kv2::LensTables trueLens, lens;
  trueLens.refraction = st.astro.lens.refraction;
  lens.refraction = st.astro.lens.refraction;
  kv2::buildRadialTable(truth, w, &trueLens.radial);
  kv2::buildRadialTable(profile, w, &lens.radial);
  std::vector<double> d;
  for (int i = 0; i < st.starCatalogue.count(); ++i) {
    if (st.starCatalogue.mag[i] > 6.5f) continue;
    double az, ev, tx, ty, x, y;
    kv2::starDirection(st, i, &az, &ev);
    if (ev < 0 || !kv2::projectToPixel(truth, w, h, &trueLens, az, ev, &tx, &ty)) continue;
    kv2::projectToPixel(profile, w, h, &lens, az, ev, &x, &y);
    d.push_back(std::hypot(x - tx, y - ty));
  }
  StarError e;
  e.stars = static_cast<int>(d.size());
  if (d.empty()) return e;
  std::sort(d.begin(), d.end());
  e.median = d[d.size() / 2];
  e.max = d.back();
  return e;
}

void BM_CalibrateAgainstTruth(benchmark::State& state) {
  const int index = static_cast<int>(state.range(0));
  const double scale = static_cast<double>(state.range(1));
  const Clip& c = clip(index);
  state.SetLabel(kCases[index].name);
  kv2::resetAppState();
  kv2::AppState& st = kv2::appState();
  kv2::loadStarCatalogue(KV2_SOURCE_DIR "/data/Smap2000S.csv", &st.starCatalogue);
  st.settings.cx = kCases[index].width;
  st.settings.cy = kCases[index].height;
  st.astro.clipTime.mjdTt = c.mjdTt;
  st.astro.clipTime.lstDeg = c.lstDeg;
  kv2::CalibrationOutcome out;
  for (auto _ : state) {
    kv2::readBmp(c.still, &st.stillImage, &st.settings);
    kv2::initialMaskLayer(st.stillImage, &st.maskLayer);
    kv2::starMask(&st.maskLayer, st.settings.m_slev, st.settings.m_ssize, st.settings.m_smax);
    st.settings.profile = roughStart(c.truth, scale);
    kv2::buildRadialTable(st.settings.profile, st.settings.cx, &st.astro.lens.radial);
    kv2::deriveLine(st);
    out = kv2::calibrateLoadedClip(st, false);
  }
  const StarError fitted = trueStarError(st, st.settings.profile, c.truth);
  const StarError start = trueStarError(st, roughStart(c.truth, scale), c.truth);
  state.counters["accepted"] = out.verdict.accepted;
  state.counters["image_stars"] = out.verdict.imageStars;
  state.counters["links"] = out.verdict.links;
  state.counters["mean_px"] = out.verdict.meanPixels;
  state.counters["p90_px"] = out.verdict.p90Pixels;
  state.counters["outer_share"] = out.verdict.outerShare;
  state.counters["true_med_px"] = fitted.median;
  state.counters["true_max_px"] = fitted.max;
  state.counters["start_max_px"] = start.max;
  state.counters["stars"] = fitted.stars;
}
// Clip (index into kCases) and the start's offsets (1x, 2x).
BENCHMARK(BM_CalibrateAgainstTruth)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7}, {1, 2}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
