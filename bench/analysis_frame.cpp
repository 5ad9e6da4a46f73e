// The per-frame cost of analysis on a 640x480 clip: head-stretch frames
// (grey copy, noise histogram, and the background sum in the last 100 of
// them) and analysed frames (grey copy, lit image, labelling of both
// fields), against the bare copy of the green bytes that any frame consumer
// pays.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "analysis/analysis_run.h"
#include "analysis/frame_acquisition.h"
#include "analysis/lit_image.h"

namespace {

constexpr int kW = 640, kH = 480, kFrames = 32;

// Sky with sensor noise and a bright moving dot.
std::vector<std::vector<uint8_t>> makeFrames() {
  std::mt19937 rng(7);
  std::normal_distribution<double> noise(30, 3);
  std::vector<std::vector<uint8_t>> frames(kFrames, std::vector<uint8_t>(3 * kW * kH));
  for (int f = 0; f < kFrames; ++f) {
    auto& bgr = frames[f];
    for (int i = 0; i < kW * kH; ++i) {
      const double v = noise(rng);
      bgr[3 * i] = bgr[3 * i + 1] = bgr[3 * i + 2] = static_cast<uint8_t>(v < 0 ? 0 : v);
    }
    const int cx = 100 + 12 * f, cy = 100 + 8 * f;
    for (int y = cy - 2; y <= cy + 2; ++y)
      for (int x = cx - 2; x <= cx + 2; ++x) bgr[3 * (y * kW + x) + 1] = 220;
  }
  return frames;
}

kv2::AnalysisRun& sharedRun() {
  static kv2::AnalysisRun run;
  if (run.W == 0) kv2::prepareRun(run, kW, kH);
  return run;
}

void startRun(kv2::AnalysisRun& run, int headBound) {
  kv2::AnalysisParams p;
  p.inter = 1;
  kv2::resetRun(run, p, nullptr);
  run.headBound = headBound;
  run.endBound = 1 << 30;
  run.rate = 59.94;
}

void BM_CopyGreen(benchmark::State& state) {
  const auto frames = makeFrames();
  std::vector<uint8_t> grey(kW * kH);
  int f = 0;
  for (auto _ : state) {
    kv2::copyGreen(frames[f++ % kFrames].data(), grey.data(), grey.size());
    benchmark::DoNotOptimize(grey.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CopyGreen);

void BM_HeadFrame(benchmark::State& state) {
  const auto frames = makeFrames();
  auto& run = sharedRun();
  startRun(run, 1 << 30);
  int f = 0;
  for (auto _ : state) {
    if (run.fieldNo > (1 << 29)) startRun(run, 1 << 30);
    kv2::acquireFrame(run, frames[f++ % kFrames].data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HeadFrame);

// A head frame of the last 100 before the analysed stretch: the background
// sum as well.
void BM_HeadFrameWithBackground(benchmark::State& state) {
  const auto frames = makeFrames();
  auto& run = sharedRun();
  startRun(run, 95);
  int f = 0;
  for (auto _ : state) {
    if (run.fieldNo >= 93) {
      state.PauseTiming();
      startRun(run, 95);
      state.ResumeTiming();
    }
    kv2::acquireFrame(run, frames[f++ % kFrames].data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HeadFrameWithBackground);

void BM_AnalysedFrame(benchmark::State& state) {
  const auto frames = makeFrames();
  auto& run = sharedRun();
  int f = 0;
  // A run whose first frame is its only head frame.
  auto restart = [&] {
    startRun(run, 2);
    run.DL = 25;  // the noise level a run of this sky settles on
    kv2::acquireFrame(run, frames[f++ % kFrames].data());
  };
  restart();
  for (auto _ : state) {
    if (run.steps >= kv2::kMaxSteps - 2) {
      state.PauseTiming();
      restart();
      state.ResumeTiming();
    }
    kv2::acquireFrame(run, frames[f++ % kFrames].data());
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["lit/step"] = run.steps ? static_cast<double>(run.litCount) / run.steps : 0;
}
BENCHMARK(BM_AnalysedFrame);

}  // namespace
