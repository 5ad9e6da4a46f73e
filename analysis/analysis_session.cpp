/*
 * Drives one analysis run against the tables. analysisParams copies the settings and the clip's
 * saturation level. initRun sizes and resets the run, repairs and writes back the clip timing, and
 * drops the clip's old object rows. analyseFrame hands each delivered frame to acquireFrame and
 * updates the progress text. processTrail measures one trail and appends its object row, and
 * checkFieldOrder flags a run whose trails zig-zag as swapped fields do.
 */
#include "analysis/analysis_session.h"

#include "analysis/frame_acquisition.h"
#include "analysis/object_rows.h"
#include "astro/calibration/photometric_fit.h"
#include "core/storage/cell_table.h"
#include "core/storage/messages.h"
#include "core/storage/table_schemas.h"
#include "platform/ui_hooks.h"

namespace kv2 {

AnalysisParams analysisParams(const Settings& s, CKTABLE& clips, int clipLine) {
  AnalysisParams p;
  p.inter = s.p_inter;
  p.bbf = s.p_bbf;
  p.dloffset = s.p_dloffset;
  p.maxleap = s.p_maxleap;
  p.vx = s.profile.p_vx;
  p.selecterr = s.a_selecterr;
  p.bbfc = s.a_bbfc;
  p.flashAside = s.a_flashaside;
  p.maxLev = clips.GetInt(clipLine, ClipCol::maxLev);
  const PhotometricLine line = photometricLineOf(s);
  p.photK = line.k;
  p.photC = line.c;
  return p;
}

int initRun(AnalysisLayerState& state, const uint8_t* maskLayer) {
  const int clip = state.currentClip;
  // Both tables must exist, because the run appends object rows chained to this clip's row.
  if (clip < 0 || !state.clips || !state.objects) return 0;
  CKTABLE& clips = *state.clips;
  AnalysisRun& run = state.analysis;
  // The run is sized to the settings' frame size, and analyseFrame later rejects frames of any
  // other size.
  if (!prepareRun(run, state.settings.cx, state.settings.cy)) return 0;

  ClipTiming timing;
  timing.fps = clips.GetFloat(clip, ClipCol::fps);
  timing.frames = clips.GetInt(clip, ClipCol::frames);
  timing.head = clips.GetInt(clip, ClipCol::head);
  timing.tail = clips.GetInt(clip, ClipCol::tail);
  // Timing is written back only when the repair changed something; the tail is never repaired, so
  // it is not written.
  if (repairClipTiming(timing, run.H, state.clipDefaults.fps)) {
    clips.SetFloat(clip, ClipCol::fps, static_cast<float>(timing.fps));
    clips.SetInt(clip, ClipCol::frames, timing.frames);
    clips.SetInt(clip, ClipCol::head, timing.head);
  }
  // The table keeps fps as a float: time the run by the stored value.
  timing.fps = clips.GetFloat(clip, ClipCol::fps);

  resetRun(run, analysisParams(state.settings, clips, clip), maskLayer);
  setBounds(run, timing, state.analysisStartOverride, state.analysisEndOverride);

  // The clip's earlier rows are removed before new ones are appended, and the current object is
  // cleared because it may have been one of them.
  removeObjectChain(*state.objects, clips, clip);
  state.currentObject = -1;
  uiHooks().refreshPage(PageId::All);
  return 1;
}

int analyseFrame(AnalysisLayerState& state, const uint8_t* frame, int W, int H, bool atClipEnd) {
  AnalysisRun& run = state.analysis;
  if (!frame) FatalError("Initialize was failed");
  // Once the step store is full, the run keeps asking for frames so that the replay reaches the
  // clip's end, but it stores nothing more.
  if (run.steps >= kMaxSteps) {
    // The rest of the clip is replayed but ignored; a frame the clip meant
    // to be analysed makes the run a cut one.
    if (run.plannedEnd < 0 || run.fieldNo < run.plannedEnd) run.stepCapHit = true;
    return 1;
  }
  // A stop request or the clip's end ends the run even when frames remain before endBound.
  if (runControl().stopRequested || atClipEnd) return 0;
  if (W != run.W || H != run.H) {
    ShowMessage("Frame size %dx%d differs from the analysis size %dx%d", W, H, run.W, run.H);
    return 0;
  }
  acquireFrame(run, frame);
  if (runControl().progressOpen && !runControl().stopRequested)
    uiHooks().setProgressText(2, progressLine(run));
  return 1;
}

std::string progressLine(const AnalysisRun& run) {
  char text[128];
  // The dl shown includes the adjustment, and the total is the span endBound - headBound, not the
  // clip length.
  std::snprintf(text, sizeof text, "try=%d dl=%d f=%4d /%4d (%4d) count=%8d", run.tryNo,
                run.DL + run.dlAdjust, run.steps, run.endBound - run.headBound, run.fieldNo,
                run.litCount);
  return text;
}

int processTrail(AnalysisLayerState& state, int trailIndex, const SkyMapping& sky, FILE* log,
                 TrailRow* row) {
  CKTABLE& clips = *state.clips;
  const int clip = state.currentClip;
  // measureTrail gets the head as it is stored in the table, which is the value initRun may have
  // repaired.
  const TrailRow r =
      measureTrail(state.analysis, trailIndex, sky, clips.GetInt(clip, ClipCol::head), log);
  if (row) *row = r;
  return appendObjectRow(*state.objects, clips, clip, r);
}

void checkFieldOrder(AnalysisLayerState& state, const TrailRow& row, const std::string& className) {
  if (fieldOrderLooksReversed(state.analysis.params, row, className))
    state.analysis.fieldOrderSuspect = true;
}

}  // namespace kv2
