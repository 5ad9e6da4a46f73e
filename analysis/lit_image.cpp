#include "analysis/lit_image.h"

namespace kv2 {

void copyGreen(const uint8_t* bgr, uint8_t* grey, size_t n) {
  const uint8_t* src = bgr + 1;
  for (size_t i = 0; i < n; ++i) grey[i] = src[3 * i];
}

void buildLitImage(AnalysisRun& run, const uint8_t* bgr) {
  const int W = run.W;
  const int threshold = run.DL + run.dlAdjust;
  uint8_t* cur = run.curGrey;
  const uint8_t* prev = run.prevGrey;
  const uint8_t* mask = run.analysisMask.data();
  uint8_t* lit = run.litImage.data();
  uint8_t* track = run.trackImage.data();
  int litCount = 0;
  for (int y = 0; y < run.H; ++y) {
    const size_t row = static_cast<size_t>(y) * W;
    const uint8_t* src = bgr + 3 * row + 1;
    uint8_t any = 0;
    for (int x = 0; x < W; ++x) {
      const size_t i = row + x;
      const uint8_t g = src[3 * x];
      cur[i] = g;
      uint8_t v = 0;
      if (mask[i] == 0 && static_cast<int>(g) - prev[i] >= threshold) {
        v = g;
        if (track[i] < 121) track[i] = 120;
        ++litCount;
      }
      lit[i] = v;
      any |= v;
    }
    run.rowLit[y] = any;
  }
  run.litCount += litCount;
}

}  // namespace kv2
