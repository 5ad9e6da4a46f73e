#include "analysis/lit_image.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace kv2 {

namespace {

void copyGreenPlain(const uint8_t* __restrict bgr, uint8_t* __restrict grey, size_t n) {
  const uint8_t* __restrict src = bgr + 1;
  for (size_t i = 0; i < n; ++i) grey[i] = src[3 * i];
}

#if defined(__x86_64__) || defined(__i386__)
// 16 pixels (48 bytes) at a time: each of the three 16-byte pieces gives its
// green bytes to their places in the output by one byte shuffle.
__attribute__((target("ssse3"))) void copyGreenSsse3(const uint8_t* __restrict bgr,
                                                     uint8_t* __restrict grey, size_t n) {
  const __m128i fromA = _mm_setr_epi8(1, 4, 7, 10, 13, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m128i fromB = _mm_setr_epi8(-1, -1, -1, -1, -1, 0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1);
  const __m128i fromC = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 2, 5, 8, 11, 14);
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const uint8_t* p = bgr + 3 * i;
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
    const __m128i g =
        _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, fromA), _mm_shuffle_epi8(b, fromB)),
                     _mm_shuffle_epi8(c, fromC));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(grey + i), g);
  }
  copyGreenPlain(bgr + 3 * i, grey + i, n - i);
}

bool hasSsse3() {
  static const bool has = [] {
    __builtin_cpu_init();  // this may run before the library's own CPU detection
    return __builtin_cpu_supports("ssse3") != 0;
  }();
  return has;
}
#endif

}  // namespace

void copyGreen(const uint8_t* __restrict bgr, uint8_t* __restrict grey, size_t n) {
#if defined(__x86_64__) || defined(__i386__)
  if (hasSsse3()) {
    copyGreenSsse3(bgr, grey, n);
    return;
  }
#endif
  copyGreenPlain(bgr, grey, n);
}

int largestRise(const uint8_t* __restrict cur, const uint8_t* __restrict prev, size_t n) {
  // Offset by 256 so that the running maximum stays unsigned 16-bit, which
  // vectorises well.
  uint16_t most = 0;
  for (size_t x = 0; x < n; ++x) {
    const uint16_t d = static_cast<uint16_t>(256 + cur[x] - prev[x]);
    most = d > most ? d : most;
  }
  return static_cast<int>(most) - 256;
}

void buildLitImage(AnalysisRun& run, const uint8_t* bgr) {
  const int W = run.W;
  const int threshold = run.DL + run.dlAdjust;
  int litCount = 0;
  for (int y = 0; y < run.H; ++y) {
    const size_t row = static_cast<size_t>(y) * W;
    uint8_t* cur = run.curGrey + row;
    const uint8_t* prev = run.prevGrey + row;
    uint8_t* lit = run.litImage.data() + row;
    // Most rows hold no lit pixel: copy and find the largest change first,
    // and leave a row that was clear before untouched.
    copyGreen(bgr + 3 * row, cur, W);
    const int most = largestRise(cur, prev, W);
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
