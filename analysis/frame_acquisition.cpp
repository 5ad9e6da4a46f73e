#include "analysis/frame_acquisition.h"

#include <algorithm>
#include <cstring>

#include "analysis/lit_image.h"
#include "analysis/object_detection.h"

namespace kv2 {

namespace {

// One pass over a head-stretch frame, row by row: grey copy, optionally the
// background sum and the histogram of grey changes. Only changes above the
// current noise level can raise it, so a row is histogrammed only when some
// pixel of it changed by more than that (rare once the level has settled);
// the row is still in cache then. The loops after the grey copy run over
// contiguous bytes, which the compiler turns into vector code.
template <bool kSum, bool kHist>
void headPass(AnalysisRun& run, const uint8_t* bgr, uint32_t* hist) {
  const int W = run.W;
  const int level = noiseHistogramFloor(run);
  for (int y = 0; y < run.H; ++y) {
    const size_t row = static_cast<size_t>(y) * W;
    uint8_t* __restrict cur = run.curGrey + row;
    const uint8_t* __restrict prev = run.prevGrey + row;
    copyGreen(bgr + 3 * row, cur, W);
    if constexpr (kSum) {
      uint16_t* __restrict sum = run.backgroundSum.data() + row;
      for (int x = 0; x < W; ++x) sum[x] = static_cast<uint16_t>(sum[x] + cur[x]);
    }
    if constexpr (kHist) {
      if (largestRise(cur, prev, W) > level) {
        const uint8_t* mask = run.analysisMask.data() + row;
        for (int x = 0; x < W; ++x) {
          const int d = static_cast<int>(cur[x]) - prev[x];
          if (d > level && mask[x] == 0) ++hist[d];
        }
      }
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

int noiseHistogramFloor(const AnalysisRun& run) {
  return run.params.flashAside ? run.otherHeadLevel : run.noiseLevel;
}

void raiseNoiseLevel(AnalysisRun& run, const uint32_t* hist) {
  // The frame's level: the highest rise that more than four pixels reach.
  const int histogramFloor = noiseHistogramFloor(run);
  int frameLevel = 0;
  uint64_t sum = 0;
  for (int level = 255; level > histogramFloor; --level) {
    sum += hist[level];
    if (sum > 4) {
      frameLevel = level;
      break;
    }
  }
  if (frameLevel == 0) return;
  if (!run.params.flashAside) {
    run.noiseLevel = frameLevel;
  } else {
    // The highest frame and the highest of the others; the highest frame
    // alone is a flash when it stands far above every other frame.
    if (frameLevel > run.peakHeadLevel) {
      run.otherHeadLevel = run.peakHeadLevel;
      run.peakHeadLevel = frameLevel;
      run.peakHeadField = run.fieldNo;
    } else {
      run.otherHeadLevel = frameLevel;
    }
    run.noiseLevel = headFlashSetAside(run) ? run.otherHeadLevel : run.peakHeadLevel;
  }
  run.DL = run.noiseLevel + run.params.dloffset;
}

bool headFlashSetAside(const AnalysisRun& run) {
  if (!run.params.flashAside) return false;
  const int others = run.otherHeadLevel;
  return run.peakHeadLevel > others + others / 2 + run.params.dloffset;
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
      for (size_t i = 0; i < n; ++i)
        run.background[i] = static_cast<float>(run.backgroundSum[i]) / count;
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
