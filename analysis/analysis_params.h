// The settings a run of the detector reads, copied once at the start of the
// run so that the frame and trail code stays independent of the settings
// store, and the step-count constants that follow from the interlace flag.
#pragma once

namespace kv2 {

struct AnalysisParams {
  int inter = 1;        // AP.p_inter: the video is interlaced (frame numbers count fields)
  int bbf = 0;          // AP.p_bbf: field order; 0 = rows 1, 3, 5, ... come first
  int dloffset = 5;     // AP.p_dloffset: added to the noise level to give the detection level
  int maxleap = 40;     // AP.p_maxleap: largest apparent speed linked at a gap of one step
  double vx = 56.0;     // AP.p_vx: degrees across the frame width
  int selecterr = 1;    // AP.a_selecterr: refit without the points above the mean error
  int bbfc = 1;         // AP.a_bbfc: gather field-order evidence
  int flashAside = 1;   // AP.a_flashaside: a rise of one head frame alone does not set the level
  int maxLev = 255;     // clip maxLev: saturation level of the recording
  double photK = -2.5;  // photometric line m = photK * log10(L) + photC
  double photC = 10.0;
};

// Step counts that depend on interlacing: a field step is half a frame, so
// the gaps and lengths of an interlaced clip are twice those of a progressive one.
struct StepConstants {
  int histStart;  // the noise histogram starts when fieldNo exceeds this
  int minPix;     // an object needs more lit pixels than this
  int gapNear;    // trail linking gap bands
  int gapMid;
  int gapFar;      // gaps from here on never link
  int minLen;      // shortest kept trail
  int shortLen;    // trails shorter than this are pruned in busy clips
  int avIndexMax;  // highest index of the angular-velocity measuring point
  int av1Index;    // index of the first angular-velocity point
};

constexpr StepConstants stepConstants(bool interlaced) {
  return interlaced ? StepConstants{5, 1, 2, 10, 150, 4, 8, 30, 4}
                    : StepConstants{3, 2, 1, 5, 75, 2, 4, 15, 2};
}

}  // namespace kv2
