// How long "adj pos all" takes: the full adjustment of a 640 x 480 profile
// started a degree and 2 % off, on 50 and on 300 star links whose measured
// pixels carry a little noise.
#include "astro/calibration/profile_adjustment.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "astro/lens_model.h"

namespace {

constexpr int kCx = 640, kCy = 480;

std::vector<kv2::FitPoint> fitPoints(int n) {
  kv2::CameraProfile truth;
  kv2::LensTables lens;
  kv2::buildRadialTable(truth, kCx, &lens.radial);
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> ux(10, kCx - 10), uy(10, kCy - 10);
  std::normal_distribution<double> noise(0, 0.2);
  std::vector<kv2::FitPoint> points;
  while (static_cast<int>(points.size()) < n) {
    kv2::FitPoint p;
    const double x = ux(rng), y = uy(rng);
    kv2::pixelToHorizontal(truth, kCx, kCy, &lens, x, y, &p.az, &p.ev);
    p.x = x + noise(rng);
    p.y = y + noise(rng);
    points.push_back(p);
  }
  return points;
}

void BM_AdjustAll(benchmark::State& state) {
  const std::vector<kv2::FitPoint> points = fitPoints(static_cast<int>(state.range(0)));
  int passes = 0;
  for (auto _ : state) {
    kv2::CameraProfile profile;
    profile.p_az += 1.0f;
    profile.p_ev -= 1.0f;
    profile.p_rot += 1.0f;
    profile.p_vx *= 1.02f;
    kv2::LensTables lens;
    kv2::buildRadialTable(profile, kCx, &lens.radial);
    kv2::AdjustTarget target{&profile, &lens, kCx, kCy, &points};
    passes = kv2::runAdjustment(target, nullptr, {});
    benchmark::DoNotOptimize(profile.p_az);
  }
  state.counters["passes"] = passes;
}
BENCHMARK(BM_AdjustAll)->Arg(50)->Arg(300)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
