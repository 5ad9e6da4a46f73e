// The cost of a mask editor redraw and of the automatic masks at 1280 x 720:
// projecting the stars of the display list (the shipped catalogue at the
// default limit), and the star and ground masks over a noisy still image.
#include <benchmark/benchmark.h>

#include <string>

#include "astro/calibration/mask_auto.h"
#include "astro/calibration/mask_layer.h"
#include "astro/calibration/sky_overlay.h"
#include "astro/calibration/star_catalogue.h"

namespace {

constexpr int kCx = 1280, kCy = 720;

kv2::FrameImage noisyLayer() {
  kv2::FrameImage layer;
  kv2::sizeLayer(&layer, kCx, kCy);
  uint32_t seed = 12345;
  for (int i = 0; i < kCx * kCy; ++i) {
    seed = seed * 1664525u + 1013904223u;
    layer.pixels[3 * i + kv2::kMaskGreyByte] = static_cast<uint8_t>(20 + (seed >> 28));
    if (seed % 997 == 0) layer.pixels[3 * i + kv2::kMaskGreyByte] = 200;  // stars
    if (i / kCx < 100) layer.pixels[3 * i + kv2::kMaskGreyByte] = 5;      // ground
  }
  return layer;
}

void BM_ProjectStars(benchmark::State& state) {
  kv2::StarCatalogue catalogue;
  kv2::loadStarCatalogue(std::string(KV2_SOURCE_DIR) + "/data/Smap2000S.csv", &catalogue);
  kv2::DisplayList list;
  kv2::rebuildDisplayList(catalogue, -0.3f, 5.0f, &list);
  kv2::CameraProfile profile;
  kv2::LensTables lens;
  kv2::PrecessionMatrix precession;
  kv2::buildRadialTable(profile, kCx, &lens.radial);
  kv2::SkyProjection sky{&profile, &lens, &precession, 55000.5, 100.0, 35.0};
  kv2::FrameImage image;
  kv2::sizeLayer(&image, kCx, kCy);
  for (auto _ : state) benchmark::DoNotOptimize(kv2::projectStars(&list, 5.0f, sky, &image));
  state.counters["stars"] = static_cast<double>(list.stars.size());
}
BENCHMARK(BM_ProjectStars)->Unit(benchmark::kMillisecond);

void BM_StarMask(benchmark::State& state) {
  const kv2::FrameImage source = noisyLayer();
  kv2::FrameImage layer;
  for (auto _ : state) {
    layer = source;
    kv2::starMask(&layer, 3.0f, 3, 20);
  }
}
BENCHMARK(BM_StarMask)->Unit(benchmark::kMillisecond);

void BM_GroundMask(benchmark::State& state) {
  const kv2::FrameImage source = noisyLayer();
  kv2::FrameImage layer;
  for (auto _ : state) {
    layer = source;
    kv2::groundMask(&layer, -20.0f, 5, 0, 16);
  }
}
BENCHMARK(BM_GroundMask)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
