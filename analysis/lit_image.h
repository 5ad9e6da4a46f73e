// Lit pixels of an analysed frame: pixels not masked out that brightened by at
// least the detection level since the previous frame.
#pragma once

#include <cstddef>
#include <cstdint>

#include "analysis/analysis_run.h"

namespace kv2 {

// Takes the green byte of every pixel of the 24-bit blue-green-red frame bgr
// as its grey value (into curGrey) and, in the same pass, writes the lit
// image (the grey value where curGrey - prevGrey >= DL + dlAdjust, else 0),
// raises trackImage to 120 there, counts litCount and marks the rows that
// hold lit pixels.
void buildLitImage(AnalysisRun& run, const uint8_t* bgr);

// Green byte of every pixel into grey; n pixels.
void copyGreen(const uint8_t* bgr, uint8_t* grey, size_t n);

// The largest cur[x] - prev[x] over n pixels (-255 .. 255; -256 when n is 0).
int largestRise(const uint8_t* cur, const uint8_t* prev, size_t n);

}  // namespace kv2
