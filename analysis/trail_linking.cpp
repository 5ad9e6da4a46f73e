/*
 * Groups the detected objects into trails, step by step. Each object joins the open trail whose
 * last object is nearest in scaled distance and under the gap-dependent limit; otherwise it starts
 * a new trail while room remains. startTrail and extendTrail keep each trail's running totals and
 * last position, which later comparisons read. prune then compacts the trail array in place. When
 * nothing survives, fallback builds one trail in the reserved slot.
 */
#include "analysis/trail_linking.h"

#include <cmath>

namespace kv2 {

namespace {

void startTrail(Trail& t, const FieldObject& o, int slot) {
  t.count = o.pix;
  t.bmaxpixs = o.bm;
  t.bmax = o.b;
  t.lsum = o.Lsum;
  t.lastFno = o.fno;
  t.lastXc = o.xc;
  t.lastYc = o.yc;
  t.raP = t.dcP = 0;
  t.len = 1;
  t.objects[0] = slot;
}

void extendTrail(Trail& t, const FieldObject& o, int slot) {
  t.count += o.pix;
  if (o.bm > t.bmaxpixs) t.bmaxpixs = o.bm;
  if (o.b > t.bmax) t.bmax = o.b;
  if (o.Lsum > t.lsum) t.lsum = o.Lsum;
  t.lastFno = o.fno;
  t.lastXc = o.xc;
  t.lastYc = o.yc;
  t.objects[t.len++] = slot;
}

void prune(AnalysisRun& run) {
  const int T = run.litCount;
  const int n = run.trailCount;
  int kept = 0;
  for (int i = 0; i < n; ++i) {
    const Trail& t = run.trails[i];
    // A trail is dropped if it is below minLen. It is also dropped if the clip has more than 500
    // lit pixels, the trail is short and faint, and other trails exist. Example: T=600 and count
    // 100 < 150. Any trail under 1% of the lit pixels is dropped once T exceeds 1000.
    const bool drop = t.len < run.k.minLen ||
                      (T > 500 && t.len < run.k.shortLen && n > 1 && t.count < T / 4) ||
                      (T > 1000 && t.count < T / 100);
    if (drop) continue;
    // Kept trails move down over dropped ones, keeping their order.
    if (kept != i) run.trails[kept] = t;
    ++kept;
  }
  run.trailCount = kept;
}

// One trail of one object, so that every analysed clip reports a row.
void fallback(AnalysisRun& run) {
  Trail& t = run.trails[0];
  t = Trail{};
  FieldObject& o = run.objects[kFallbackSlot];
  o = FieldObject{};
  // With no largest object, the trail keeps zeroed fields apart from len and count.
  if (run.largestObject >= 0) {
    const FieldObject& big = run.objects[run.largestObject];
    o.fno = big.fno;
    o.pix = big.pix;
    o.b = big.b;
    o.bm = big.bm;
    o.Lsum = big.Lsum;
    o.xc = big.xc;
    o.yc = big.yc;
    t.bmax = o.b;
    t.bmaxpixs = o.bm;
    t.lsum = o.Lsum;
    t.lastFno = o.fno;
    t.lastXc = o.xc;
    t.lastYc = o.yc;
  }
  t.len = 1;
  // The count is every lit pixel of the run, not the object's own.
  t.count = run.litCount;
  t.objects[0] = kFallbackSlot;
  run.trailCount = 1;
}

}  // namespace

double linkLimit(const StepConstants& k, int maxleap, int gap) {
  // The limit widens with the gap instead of the distance being divided by it. Gaps up to gapNear
  // allow maxleap, then 2x and 5x maxleap, then a fixed 30. A gap of gapFar or more cannot link.
  if (gap <= k.gapNear) return maxleap;
  if (gap < k.gapMid) return 2.0 * maxleap;
  if (gap < 2 * k.gapMid) return 5.0 * maxleap;
  if (gap < k.gapFar) return 30.0;
  return -1.0;
}

int linkTrails(AnalysisRun& run) {
  const double s = run.params.vx / run.W;
  run.trailCount = 0;
  const int steps = run.steps < kMaxSteps ? run.steps : kMaxSteps;
  for (int step = 0; step < steps; ++step) {
    for (int k = 0; k < run.stepCount[step]; ++k) {
      const int slot = step * kObjectsPerStep + k;
      const FieldObject& o = run.objects[slot];
      int best = -1;
      double bestD = 99999999.0;
      for (int i = 0; i < run.trailCount; ++i) {
        const Trail& t = run.trails[i];
        // A full trail takes no more objects; they may start a trail of their own.
        if (t.len >= kMaxTrailObjects) continue;
        const double limit = linkLimit(run.k, run.params.maxleap, o.fno - t.lastFno);
        if (limit < 0) continue;
        // The pixel distance is turned into the same speed units by vx/W and the frame rate.
        const double d = std::hypot(t.lastXc - o.xc, t.lastYc - o.yc) * s * run.rate;
        // The comparison is strict, so on a tie the earlier trail keeps the object.
        if (d < limit && d < bestD) {
          bestD = d;
          best = i;
        }
      }
      if (best >= 0) {
        extendTrail(run.trails[best], o, slot);
      } else if (run.trailCount < kMaxTrails) {
        startTrail(run.trails[run.trailCount++], o, slot);
      }
    }
  }
  prune(run);
  if (run.trailCount == 0) fallback(run);
  return run.trailCount;
}

}  // namespace kv2
