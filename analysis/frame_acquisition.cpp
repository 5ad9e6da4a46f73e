#include "analysis/frame_acquisition.h"

#include <cstring>

#include "analysis/lit_image.h"
#include "analysis/object_detection.h"

namespace kv2 {

namespace {

// One pass over a head-stretch frame: grey copy, optionally the background
// sum and the histogram of grey changes.
template <bool kSum, bool kHist>
void headPass(AnalysisRun& run, const uint8_t* bgr, uint32_t* hist) {
  const size_t n = static_cast<size_t>(run.W) * run.H;
  const uint8_t* src = bgr + 1;
  uint8_t* cur = run.curGrey;
  const uint8_t* prev = run.prevGrey;
  const uint8_t* mask = run.analysisMask.data();
  float* bg = run.background.data();
  for (size_t i = 0; i < n; ++i) {
    const uint8_t g = src[3 * i];
    cur[i] = g;
    if constexpr (kSum) bg[i] += static_cast<float>(g);
    if constexpr (kHist) {
      const int d = static_cast<int>(g) - prev[i];
      if (d >= 0 && mask[i] == 0) ++hist[d];
    }
  }
}

void detectFrame(AnalysisRun& run) {
  if (!run.params.inter) {
    detectStep(run, 0, 1);
  } else {
    // The field order flag decides which rows hold the earlier field.
    const int first = run.params.bbf ? 0 : 1;
    detectStep(run, first, 2);
    run.steps += 1;
    run.fieldNo += 1;
    detectStep(run, 1 - first, 2);
  }
  run.steps += 1;
}

}  // namespace

void raiseNoiseLevel(AnalysisRun& run, const uint32_t* hist) {
  uint64_t sum = 0;
  for (int level = 255; level > run.noiseLevel; --level) {
    sum += hist[level];
    if (sum > 4) {
      run.noiseLevel = level;
      run.DL = level + run.params.dloffset;
      return;
    }
  }
}

int acquireFrame(AnalysisRun& run, const uint8_t* bgr) {
  if (run.steps >= kMaxSteps) return 0;
  run.fieldNo += 1;
  if (run.fieldNo < run.headBound) {
    const bool sum = run.fieldNo > run.headBound - 100;
    const bool histogram = run.fieldNo > run.k.histStart;
    uint32_t hist[256];
    if (histogram) std::memset(hist, 0, sizeof hist);
    if (sum && histogram)
      headPass<true, true>(run, bgr, hist);
    else if (sum)
      headPass<true, false>(run, bgr, hist);
    else if (histogram)
      headPass<false, true>(run, bgr, hist);
    else
      headPass<false, false>(run, bgr, hist);
    if (sum) run.bgCount += 1;
    if (histogram) raiseNoiseLevel(run, hist);
    if (run.params.inter) run.fieldNo += 1;  // the frame's second field
  } else if (run.fieldNo <= run.endBound || run.endBound < 0) {
    if (run.bgCount > 0) {
      const size_t n = static_cast<size_t>(run.W) * run.H;
      const float count = static_cast<float>(run.bgCount);
      for (size_t i = 0; i < n; ++i) run.background[i] /= count;
      run.bgCount = 0;
    }
    buildLitImage(run, bgr);
    detectFrame(run);
  } else {
    copyGreen(bgr, run.curGrey, static_cast<size_t>(run.W) * run.H);
  }
  uint8_t* t = run.curGrey;
  run.curGrey = run.prevGrey;
  run.prevGrey = t;
  if (run.endBound < 0) run.endBound = run.headBound + run.steps;
  return 1;
}

}  // namespace kv2
