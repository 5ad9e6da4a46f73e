// The state of one analysis run: the working images of the detector, the
// counters of frame acquisition, the object and trail stores. One instance
// lives for the whole program; its buffers are sized to each clip's frame
// (keeping the capacity of the largest), so nothing is allocated per frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "analysis/analysis_params.h"
#include "analysis/trail.h"
#include "core/storage/field_object.h"

namespace kv2 {

constexpr int kMaxAnalysisWidth = 8192;
constexpr int kMaxAnalysisHeight = 4320;
constexpr int kMaxLabels = 10000;  // label numbers 1 .. kMaxLabels - 1 within a step

// Work images of the step labelling: a label per pixel and, per labelled
// pixel, the index of the next pixel of the same label (a list per label).
struct LabelWork {
  std::vector<uint16_t> label;  // W*H, 0 = none; kept cleared between steps
  std::vector<uint32_t> next;   // W*H
  std::vector<int> count;       // per label: pixels (0 once merged away)
  std::vector<uint32_t> head;   // per label: first and last pixel of its list
  std::vector<uint32_t> tail;
};

struct AnalysisRun {
  int W = 0, H = 0;

  // Grey images of the current and previous frame; the two buffers swap roles.
  std::vector<uint8_t> greyA, greyB;
  uint8_t* curGrey = nullptr;
  uint8_t* prevGrey = nullptr;
  std::vector<float> background;  // the head stretch's average grey per pixel
  // Grey sum per pixel over the head stretch (at most 100 frames, so it fits
  // 16 bits); turned into background at the first analysed frame.
  std::vector<uint16_t> backgroundSum;
  int bgCount = 0;
  std::vector<uint8_t> analysisMask;  // 0xFF = excluded, 0 = analysed
  std::vector<uint8_t> litImage;      // grey value of lit pixels, 0 elsewhere
  std::vector<uint8_t> trackImage;    // 120 on pixels lit during the run, 255 on object centres
  std::vector<uint8_t> rowLit;        // per row: non-zero when the lit image has a pixel there

  int fieldNo = 0;
  int steps = 0;
  int headBound = 0;
  int endBound = 0;
  int noiseLevel = 0;
  // The highest level one head frame reached, the field it came in, and the
  // highest level of the other head frames. With the flash set aside, a
  // frame far above all others does not set noiseLevel.
  int peakHeadLevel = 0;
  int peakHeadField = -1;
  int otherHeadLevel = 0;
  int DL = 0;
  int dlAdjust = 0;
  int tryNo = 1;
  int litCount = 0;
  double rate = 30.0;
  double headTime = 0.0;
  bool fieldOrderSuspect = false;
  // The step cap ended the analysis before the clip's end: frames of the
  // analysed range came after the last step the run can store.
  bool stepCapHit = false;
  int plannedEnd = 0;    // endBound as set for the clip (-1 unknown)
  bool running = false;  // the run's frame consumer is installed

  AnalysisParams params;
  StepConstants k = stepConstants(true);

  // Objects: kObjectsPerStep slots per step, and the count kept per step.
  std::vector<FieldObject> objects;
  std::vector<int> stepCount;
  int largestObject = -1;  // slot of the kept object with the most pixels
  int largestPix = 0;
  LabelWork labels;

  // Trails, rebuilt at the end of the run.
  std::vector<Trail> trails;
  int trailCount = 0;

  // Working arrays of the line fits of the trail measurement.
  std::vector<double> fitT, fitY;
};

// Sizes the buffers to exactly a W x H frame (once per clip, never per
// frame). Returns 0 with a message when the size is out of range.
int prepareRun(AnalysisRun& run, int W, int H);

// Resets the state at the start of a run: counters, object store, background,
// track image and the analysis mask from the mask layer (one flag byte per
// pixel, non-zero = excluded; null = nothing excluded).
void resetRun(AnalysisRun& run, const AnalysisParams& params, const uint8_t* maskLayer);

// The clip record values frame acquisition reads and repairs.
struct ClipTiming {
  double fps = 0;
  int frames = 0;
  int head = 0;
  int tail = 0;
};

// Replaces values the capture program left out or got wrong: a missing frame
// rate, a head shorter than 10 frames, an unrecorded length (999999).
// Returns 1 when anything changed.
int repairClipTiming(ClipTiming& clip, int H, double defaultFps);

// Sets headBound, endBound, rate and headTime from the clip and the user's
// overrides (frames of the clip, -1 = automatic).
void setBounds(AnalysisRun& run, const ClipTiming& clip, int startOverride, int endOverride);

// Seconds from the first frame of the clip to field/frame fno.
inline double timeOfFno(const AnalysisRun& run, int fno) { return fno / run.rate; }

}  // namespace kv2
