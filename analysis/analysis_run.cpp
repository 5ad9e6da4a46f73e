/*
 * Sizes and resets the run's work buffers and sets the frame range of a clip. prepareRun must come
 * before resetRun, because resetRun clears the first W*H entries using the W and H that prepareRun
 * stored. repairClipTiming fixes the clip record before setBounds turns it into field or frame
 * bounds and a step rate.
 */
#include "analysis/analysis_run.h"

#include <algorithm>
#include <cstring>

#include "core/storage/messages.h"

namespace kv2 {

int prepareRun(AnalysisRun& run, int W, int H) {
  if (W < 1 || H < 1 || W > kMaxAnalysisWidth || H > kMaxAnalysisHeight) {
    ShowMessage("Frame size %dx%d is not supported (at most %dx%d)", W, H, kMaxAnalysisWidth,
                kMaxAnalysisHeight);
    return 0;
  }
  // The W*H product is formed in size_t, so it is not computed in int.
  const size_t n = static_cast<size_t>(W) * H;
  run.W = W;
  run.H = H;
  // Exactly this clip's size: nothing of a larger clip before may show
  // through. Shrinking keeps the capacity, so a run allocates only when a
  // clip is larger than every one before it.
  run.greyA.resize(n);
  run.greyB.resize(n);
  run.background.resize(n);
  run.backgroundSum.resize(n);
  run.analysisMask.resize(n);
  run.litImage.resize(n);
  run.trackImage.resize(n);
  // The labels are zero-filled, not just resized, because the labelling relies on the label image
  // being cleared between steps.
  run.labels.label.assign(n, 0);
  run.labels.next.resize(n);
  run.rowLit.resize(H);
  // The fixed-size stores do not depend on the frame size, so they are allocated once, on the
  // first run, and kept afterwards.
  if (run.objects.empty()) {
    run.objects.resize(kObjectSlots);
    run.stepCount.resize(kMaxSteps);
    run.labels.count.resize(kMaxLabels);
    run.labels.head.resize(kMaxLabels);
    run.labels.tail.resize(kMaxLabels);
    run.trails.resize(kTrailSlots);
    run.fitT.resize(kMaxTrailObjects);
    run.fitY.resize(kMaxTrailObjects);
  }
  return 1;
}

void resetRun(AnalysisRun& run, const AnalysisParams& params, const uint8_t* maskLayer) {
  const size_t n = static_cast<size_t>(run.W) * run.H;
  run.params = params;
  run.k = stepConstants(params.inter != 0);
  run.curGrey = run.greyA.data();
  // greyA starts as the current frame and greyB as the previous one; after that the pointers take
  // turns.
  run.prevGrey = run.greyB.data();
  // The first analysed frame may come before any head frame (an override of
  // 0): compare it against black rather than against the last clip.
  std::memset(run.prevGrey, 0, n);
  run.fieldNo = 0;
  run.steps = 0;
  run.noiseLevel = 0;
  run.peakHeadLevel = 0;
  run.peakHeadField = -1;
  run.otherHeadLevel = 0;
  run.bgCount = 0;
  run.litCount = 0;
  // The noise level is still 0, so the detection level starts as the offset alone.
  run.DL = params.dloffset;
  run.fieldOrderSuspect = false;
  run.stepCapHit = false;
  run.largestObject = -1;
  run.largestPix = 0;
  std::fill(run.stepCount.begin(), run.stepCount.end(), 0);
  run.trailCount = 0;
  std::fill(run.background.begin(), run.background.begin() + n, 0.0f);
  std::fill(run.backgroundSum.begin(), run.backgroundSum.begin() + n, 0);
  std::memset(run.trackImage.data(), 0, n);
  std::memset(run.litImage.data(), 0, n);
  std::fill(run.rowLit.begin(), run.rowLit.end(), 0);
  if (maskLayer) {
    // Any non-zero mask byte becomes 0xFF (excluded), so the mask layer may use any flag value.
    for (size_t i = 0; i < n; ++i) run.analysisMask[i] = maskLayer[i] ? 0xFF : 0;
  } else {
    std::memset(run.analysisMask.data(), 0, n);
  }
}

int repairClipTiming(ClipTiming& clip, int H, double defaultFps) {
  int changed = 0;
  if (clip.fps <= 0.1) {
    if (defaultFps > 0.1)
      clip.fps = defaultFps;
    else
      clip.fps = (H == 480 || H == 240) ? 29.97 : 25.0;
    changed = 1;
  }
  if (clip.head < 10) {
    clip.head = 10;
    changed = 1;
  }
  if (clip.frames < 1) {
    clip.frames = 999999;
    changed = 1;
  }
  return changed;
}

void setBounds(AnalysisRun& run, const ClipTiming& clip, int startOverride, int endOverride) {
  if (run.params.inter) {
    // Interlaced bounds count fields. For example, head 30 with no override gives headBound 2*30-4
    // = 56; frames 1000 and tail 20 give endBound 2*980+10 = 1970. The same clip when progressive
    // gives 28 and 985.
    run.headBound = startOverride >= 0 ? 2 * startOverride : 2 * clip.head - 4;
    run.endBound = endOverride >= 0 ? 2 * endOverride : 2 * (clip.frames - clip.tail) + 10;
    run.rate = 2.0 * clip.fps;
  } else {
    run.headBound = startOverride >= 0 ? startOverride : clip.head - 2;
    run.endBound = endOverride >= 0 ? endOverride : clip.frames - clip.tail + 5;
    run.rate = clip.fps;
  }
  // headTime divides head frames by fps in both modes, so it is in seconds either way.
  run.headTime = clip.head / clip.fps;
  // plannedEnd keeps the bound as it was set, so analyseFrame can tell whether the step cap cut
  // off frames the clip meant to analyse.
  run.plannedEnd = run.endBound;
}

}  // namespace kv2
