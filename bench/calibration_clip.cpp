// How long the calibration of one clip takes (kv2cli calibrate's path and
// batch analysis's per-clip step): star images from the star mask of a
// synthetic 640 x 480 still, the first match from a profile 2 degrees and
// 5 % off, the least-squares pointing and field of view on links made again,
// and the acceptance test. The display limit and the star-mask level decide
// how many stars link. Two skies: the generator's default (a 60 degree lens,
// stars to magnitude 7 drawn, those to about 5.5 stand out of the noise) and
// a dense one (a 75 degree lens, every catalogue star drawn, a darker and
// quieter sky where stars to about 6 stand out) with 250 and more links.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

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

// The clip's still, time and true profile, made once per sky.
struct Clip {
  kv2::synth::ClipSpec spec;
  std::string still;
  double mjdTt = 0, lstDeg = 0;
};

double jsonNumber(const std::string& text, const std::string& key) {
  const size_t at = text.find("\"" + key + "\"");
  if (at == std::string::npos) return 0;
  return std::stod(text.substr(text.find(':', at) + 1));
}

enum Sky { kDefaultSky = 0, kDenseSky = 1 };

Clip makeClip(Sky sky) {
  Clip c;
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("kv2_bench_calibration_" + std::to_string(sky));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  kv2::synth::SynthContext context;
  kv2::synth::loadContext("", "", context);
  c.spec.kind = kv2::synth::ObjectKind::Sporadic;
  c.spec.start = {2026, 8, 12, 22, 30, 0.0, kv2::CameraProfile{}.p_tz};
  c.spec.width = 640;
  c.spec.height = 480;
  c.spec.profile.p_az = 150.0f;
  c.spec.profile.p_ev = 50.0f;
  c.spec.profile.p_vx = 60.0f;
  c.spec.seed = 7;
  if (sky == kDenseSky) {
    context.starLimit = 8.0;  // the catalogue's faint end
    c.spec.skyLevel = 5.0;
    c.spec.readNoise = 0.5;
    c.spec.profile.p_vx = 75.0f;
  }
  kv2::synth::ClipResult result;
  kv2::synth::generateClip(c.spec, context, dir.string(), result);
  c.still = (dir / (result.baseName + "P.BMP")).string();
  std::ifstream in(dir / (result.baseName + ".truth.json"));
  std::stringstream text;
  text << in.rdbuf();
  c.mjdTt = jsonNumber(text.str(), "mjd_tt");
  c.lstDeg = jsonNumber(text.str(), "lst_deg");
  return c;
}

const Clip& clip(Sky sky) {
  static const Clip made[] = {makeClip(kDefaultSky), makeClip(kDenseSky)};
  return made[sky];
}

void BM_CalibrateClip(benchmark::State& state) {
  const Clip& c = clip(static_cast<Sky>(state.range(0)));
  kv2::resetAppState();
  kv2::AppState& st = kv2::appState();
  kv2::loadStarCatalogue(KV2_SOURCE_DIR "/data/Smap2000S.csv", &st.starCatalogue);
  st.settings.cx = c.spec.width;
  st.settings.cy = c.spec.height;
  st.astro.clipTime.mjdTt = c.mjdTt;
  st.astro.clipTime.lstDeg = c.lstDeg;
  kv2::readBmp(c.still, &st.stillImage, &st.settings);
  kv2::initialMaskLayer(st.stillImage, &st.maskLayer);
  st.settings.m_slev = static_cast<float>(state.range(2)) / 10;
  kv2::starMask(&st.maskLayer, st.settings.m_slev, st.settings.m_ssize, st.settings.m_smax);
  st.settings.bvf = 0.0f;
  // The display limit of the argument, not the one derived from the field
  // of view at the start of each calibration.
  st.settings.a_setsmag = 0;
  st.settings.dispmag = static_cast<float>(state.range(1)) / 10;
  kv2::CalibrationOutcome out;
  for (auto _ : state) {
    kv2::CameraProfile& p = st.settings.profile;
    p = c.spec.profile;
    p.p_az += 2.0f;
    p.p_ev -= 2.0f;
    p.p_rot += 1.0f;
    p.p_vx *= 1.05f;
    kv2::buildRadialTable(p, c.spec.width, &st.astro.lens.radial);
    kv2::deriveLine(st);
    out = kv2::calibrateLoadedClip(st, false);
  }
  // Links whose catalogue star the true profile puts on the image star: the
  // links are the sky's, not chance pairs of noise and faint stars.
  kv2::LensTables trueLens;
  trueLens.refraction = st.astro.lens.refraction;
  kv2::buildRadialTable(c.spec.profile, c.spec.width, &trueLens.radial);
  int trueLinks = 0;
  for (const kv2::StarLink& link : st.calibration.links) {
    if (link.star < 0) continue;
    double az, ev, x, y;
    kv2::starDirection(st, link.star, &az, &ev);
    kv2::projectToPixel(c.spec.profile, c.spec.width, c.spec.height, &trueLens, az, ev, &x, &y);
    trueLinks += std::hypot(x - link.x, y - link.y) < 1.5;
  }
  state.counters["links"] = out.verdict.links;
  state.counters["true_links"] = trueLinks;
  state.counters["accepted"] = out.verdict.accepted;
  state.counters["mean_px"] = out.verdict.meanPixels;
  state.counters["stars"] = out.verdict.imageStars;
}
// Sky (0 default, 1 dense), display limit (tenths of a magnitude) and
// star-mask level (tenths).
BENCHMARK(BM_CalibrateClip)
    ->Args({kDefaultSky, 50, 60})
    ->Args({kDefaultSky, 65, 40})
    ->Args({kDefaultSky, 75, 30})
    ->Args({kDenseSky, 60, 30})
    ->Args({kDenseSky, 70, 30})
    ->Args({kDenseSky, 70, 20})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
