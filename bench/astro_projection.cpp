// The cost of the mappings every star and trail point goes through: sky ->
// pixel (per catalogue star and grid point), pixel -> sky (per trail point),
// and J2000.0 <-> horizontal with the cached precession matrix.
#include <benchmark/benchmark.h>

#include <vector>

#include "astro/coordinates.h"
#include "astro/lens_model.h"
#include "core/storage/camera_profile.h"

namespace {

constexpr int kCx = 1280, kCy = 720;

struct Lens {
  Lens() { kv2::buildRadialTable(profile, kCx, &tables.radial); }
  kv2::CameraProfile profile;
  kv2::LensTables tables;
};

void BM_ProjectToPixel(benchmark::State& state) {
  Lens lens;
  double x, y;
  double az = 160.0;
  for (auto _ : state) {
    az = az > 200.0 ? 160.0 : az + 0.37;
    benchmark::DoNotOptimize(
        kv2::projectToPixel(lens.profile, kCx, kCy, &lens.tables, az, 50.0, &x, &y));
    benchmark::DoNotOptimize(x);
  }
}
BENCHMARK(BM_ProjectToPixel);

void BM_PixelToHorizontal(benchmark::State& state) {
  Lens lens;
  double az, el;
  double x = 0;
  for (auto _ : state) {
    x = x > kCx ? 0 : x + 3.7;
    kv2::pixelToHorizontal(lens.profile, kCx, kCy, &lens.tables, x, 300.0, &az, &el);
    benchmark::DoNotOptimize(az);
  }
}
BENCHMARK(BM_PixelToHorizontal);

void BM_EquatorialToHorizontal(benchmark::State& state) {
  kv2::PrecessionMatrix cache;
  double az, el;
  double ra = 0;
  for (auto _ : state) {
    ra = ra > 360 ? 0 : ra + 1.3;
    kv2::equatorialToHorizontal(&cache, 60000.25, 120.0, 35.0, ra, 20.0, &az, &el);
    benchmark::DoNotOptimize(az);
  }
}
BENCHMARK(BM_EquatorialToHorizontal);

}  // namespace

BENCHMARK_MAIN();
