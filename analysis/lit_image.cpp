#include "analysis/lit_image.h"

#include <cstring>

namespace kv2 {

void copyGreen(const uint8_t* bgr, uint8_t* grey, size_t n) {
  const uint8_t* src = bgr + 1;
  for (size_t i = 0; i < n; ++i) grey[i] = src[3 * i];
}

void buildLitImage(AnalysisRun& run, const uint8_t* bgr) {
  const int W = run.W;
  const int threshold = run.DL + run.dlAdjust;
  int litCount = 0;
  for (int y = 0; y < run.H; ++y) {
    const size_t row = static_cast<size_t>(y) * W;
    const uint8_t* src = bgr + 3 * row + 1;
    uint8_t* cur = run.curGrey + row;
    const uint8_t* prev = run.prevGrey + row;
    uint8_t* lit = run.litImage.data() + row;
    // Most rows hold no lit pixel: copy and find the largest change first,
    // and leave a row that was clear before untouched.
    int most = -256;
    for (int x = 0; x < W; ++x) {
      const uint8_t g = src[3 * x];
      cur[x] = g;
      const int d = static_cast<int>(g) - prev[x];
      most = d > most ? d : most;
    }
    if (most < threshold) {
      if (run.rowLit[y]) std::memset(lit, 0, W);
      run.rowLit[y] = 0;
      continue;
    }
    const uint8_t* mask = run.analysisMask.data() + row;
    uint8_t* track = run.trackImage.data() + row;
    uint8_t any = 0;
    for (int x = 0; x < W; ++x) {
      const uint8_t g = cur[x];
      uint8_t v = 0;
      if (mask[x] == 0 && static_cast<int>(g) - prev[x] >= threshold) {
        v = g;
        if (track[x] < 121) track[x] = 120;
        ++litCount;
      }
      lit[x] = v;
      any |= v;
    }
    run.rowLit[y] = any;
  }
  run.litCount += litCount;
}

}  // namespace kv2
