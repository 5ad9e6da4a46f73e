#include "core/analysis_run_lifecycle.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>

#include "analysis/analysis_session.h"
#include "core/analysis_driver.h"
#include "core/analysis_record.h"
#include "core/app_state.h"
#include "core/storage/cell_table.h"
#include "core/storage/clip_files.h"
#include "core/storage/messages.h"
#include "core/storage/table_schemas.h"
#include "platform/message_ids.h"
#include "platform/message_queue.h"
#include "platform/ui_hooks.h"
#include "video/replay_thread.h"

namespace kv2 {

namespace {

constexpr int kRecordFlag = 0x20000;

// The flag bytes of the mask layer (null when the layer does not match the
// frame size).
const uint8_t* maskFlagBytes(AppState& state) {
  std::vector<uint8_t>& flags = state.driver.lifecycle.maskFlags;
  const size_t n = static_cast<size_t>(state.settings.cx) * state.settings.cy;
  if (n == 0 || state.maskLayer.pixels.size() != 3 * n) return nullptr;
  flags.resize(n);
  const uint8_t* layer = state.maskLayer.pixels.data();
  for (size_t i = 0; i < n; ++i) flags[i] = layer[3 * i];
  return flags.data();
}

// The replay thread steps while consumerFrame <= consumerLastFrame.
void publishWindow(const AnalysisRun& run, CReplayThread& replay) {
  replay.consumerFrame = run.fieldNo;
  replay.consumerLastFrame = run.endBound < 0 ? INT_MAX : run.endBound;
}

// Closes the replay graph; returns once the replay thread has handled the
// close (and so everything posted before it: an end of clip it was running
// has returned as well).
void closeGraph(CReplayThread& replay) { replay.postAndWait(ReplayCommand::Close); }

void closeDialog(AppState& state) {
  if (state.driver.lifecycle.dialogOpen) mainThreadQueue().post(WM_CLOSE_PROGRESS);
}

void warnFieldOrder(const AppState& state) {
  if (state.analysis.fieldOrderSuspect)
    ShowMessage(" Warning!! Field Order may be invalid\nPlease confirm bbf setting");
}

// The user pressed Stop during this run.
bool stoppedByUser(const AppState& state) {
  const RunControl& control = runControl();
  return control.stopAll && control.stopRequested && !state.driver.lifecycle.stoppedBeforeRun;
}

// The frame count a clip gets when neither its record nor its video gives one.
constexpr int kUnknownFrames = 999999;

// The event's end as the clip's record describes it (the tail frames
// excluded), in the run's fields.
int recordedEventEnd(const AnalysisRun& run) {
  return run.plannedEnd - (run.params.inter ? 10 : 5);
}

// A stopped run does not replace a record the clip already has: the clip
// reads that record back (the run removed its objects) and keeps it.
bool keepEarlierRecord(AppState& state, int clip) {
  CKTABLE& clips = *state.clips;
  if (!stoppedByUser(state) || !(clips.GetUnsigned(clip, ClipCol::MT) & kRecordFlag)) return false;
  ReadAnalysisRecord(clips, *state.objects, analysisRecordPath(clips, clip), clip);
  state.currentObject = -1;
  return true;
}

// A run whose video ended before the event, or inside it (a capture cut
// short, a video cut by hand), found less than the clip's record says is
// there: a record the clip already has is read back and kept instead of
// being replaced by an empty or shorter one.
bool keepRecordOfShortVideo(AppState& state, int clip) {
  const AnalysisRun& run = state.analysis;
  CKTABLE& clips = *state.clips;
  if (runControl().stopRequested || !(clips.GetUnsigned(clip, ClipCol::MT) & kRecordFlag))
    return false;
  const ShortVideo shortVideo = shortVideoOf(run, clips.GetInt(clip, ClipCol::frames),
                                             run.stepCapHit || state.driver.lifecycle.timeLimitHit);
  const char* name = clips.GetTextOrEmpty(clip, ClipCol::clip_name);
  if (shortVideo == ShortVideo::None) return false;
  if (shortVideo == ShortVideo::BeforeEvent)
    ShowMessage(
        "Cannot analyze %s: its video ends at frame %d, before the event at frame %d; "
        "its earlier analysis record is kept",
        name, run.fieldNo, run.headBound);
  else
    ShowMessage(
        "Cannot analyze %s: its video ends at frame %d, inside the event its record has "
        "up to frame %d; its earlier analysis record is kept",
        name, run.fieldNo, recordedEventEnd(run));
  ReadAnalysisRecord(clips, *state.objects, analysisRecordPath(clips, clip), clip);
  state.currentObject = -1;
  state.driver.recordKept = 1;
  return true;
}

// Says a cut run once, when its record is decided on.
void reportCut(AppState& state, int clip) {
  const RunCut cut = runCut(state);
  if (!cut.limit) return;
  ShowMessage("Analysis of %s was cut by the %s at step %d of %d",
              state.clips->GetTextOrEmpty(clip, ClipCol::clip_name),
              std::string(cut.limit) == "time" ? "time limit" : "step cap", cut.step, cut.planned);
}

}  // namespace

ShortVideo shortVideoOf(const AnalysisRun& run, int recordedFrames, bool cutByLimit) {
  if (run.steps <= 0) return ShortVideo::BeforeEvent;
  // A clip whose frame count is unknown runs to its video's end.
  if (cutByLimit || run.plannedEnd < 0 || recordedFrames < 1 || recordedFrames >= kUnknownFrames)
    return ShortVideo::None;
  // A whole video may end a frame or two before its record's count (the
  // last frame's second field, rounding of the count).
  const int slack = run.params.inter ? 4 : 2;
  return run.fieldNo + slack < recordedEventEnd(run) ? ShortVideo::InsideEvent : ShortVideo::None;
}

RunCut runCut(const AppState& state) {
  const AnalysisRun& run = state.analysis;
  RunCut cut;
  // The step cap first: a run that reached it has analysed all it could,
  // whatever the time limit did to the replay of the rest.
  if (run.stepCapHit)
    cut.limit = "steps";
  else if (state.driver.lifecycle.timeLimitHit)
    cut.limit = "time";
  else
    return cut;
  cut.step = std::min(run.steps, kMaxSteps);
  cut.planned = run.plannedEnd >= run.headBound ? run.plannedEnd - run.headBound : run.steps;
  return cut;
}

bool runUnderWay(const AppState& state) { return state.analysis.running; }

int startRun(AppState& state, CReplayThread& replay) {
  if (state.currentClip < 0 || replay.controlBlock.videoKind == 0) return 0;
  if (runUnderWay(state)) {
    endOfClip(state, replay);
    return 0;
  }
  const uint8_t* mask = maskFlagBytes(state);
  // Closing the graph removes the consumer's onFrame, so the close must be
  // handled before the consumer goes in.
  closeGraph(replay);
  // The last run's paths point into the objects the new run reuses.
  state.framePaths.clear();
  if (!initRun(state, mask)) return 0;
  state.analysis.running = true;
  FrameConsumer consumer;
  consumer.onFrame = [&state, &replay] { runFrame(state, replay); };
  consumer.onFramesEnded = [&state, &replay] { endOfClip(state, replay); };
  replay.setFrameConsumer(std::move(consumer));
  publishWindow(state.analysis, replay);
  replay.fieldOrderBbf = state.settings.p_bbf;
  replay.currentClip = state.currentClip;
  replay.chooseReplayPath();
  replay.post(ReplayCommand::NextFrame);
  return 1;
}

void runFrame(AppState& state, CReplayThread& replay) {
  const ReplayControlBlock& block = replay.controlBlock;
  const bool atEnd = replay.clipDuration() > 0 && replay.currentPosition() >= replay.clipDuration();
  const bool wrongSize =
      block.snapshot && (block.width != state.analysis.W || block.height != state.analysis.H);
  if (wrongSize) {
    state.driver.lifecycle.wrongWidth = block.width;
    state.driver.lifecycle.wrongHeight = block.height;
  }
  // A frame of another size is reported once, with the clip, when the run
  // ends.
  const int more =
      wrongSize ? 0 : analyseFrame(state, block.snapshot, block.width, block.height, atEnd);
  publishWindow(state.analysis, replay);
  if (more) replay.post(ReplayCommand::NextFrame);
  // A frame the run cannot take (the clip's end, a frame of another size)
  // ends the frames at once instead of leaving the run to the time limit.
  if ((atEnd || wrongSize) && !runControl().stopRequested && runUnderWay(state)) {
    replay.consumerLastFrame = -1;
    replay.post(ReplayCommand::NextFrame);
  }
}

void endOfClip(AppState& state, CReplayThread& replay) {
  writeRunResults(state, replay.controlBlock.framesPerSecond);
  state.driver.lifecycle.finishPending = true;
  // Stepping stops with the graph; the consumer goes.
  if (replay.frameSteppingMode()) replay.post(ReplayCommand::Close);
  replay.clearFrameConsumer();
  state.analysis.running = false;
}

void finishRun(AppState& state, CReplayThread& replay) {
  RunLifecycle& lifecycle = state.driver.lifecycle;
  if (!lifecycle.finishPending) return;
  lifecycle.finishPending = false;
  AnalysisRun& run = state.analysis;
  const int clip = state.currentClip;
  if (clip < 0 || !state.clips) return;
  const int first = state.clips->GetInt(clip, ClipCol::oline);
  if (run.fieldNo == 0 && !runControl().stopRequested) {
    // Not one frame reached the analysis (a video that cannot be read, or
    // of another frame size): another level would not help, and the clip
    // keeps the record it had.
    closeGraph(replay);
    closeDialog(state);
    const char* name = state.clips->GetTextOrEmpty(clip, ClipCol::clip_name);
    if (lifecycle.wrongWidth > 0)
      ShowMessage("Cannot analyze %s: its video's frames are %dx%d, its record says %dx%d", name,
                  lifecycle.wrongWidth, lifecycle.wrongHeight, run.W, run.H);
    else
      ShowMessage("Cannot analyze %s: no frame of its video could be read", name);
    return;
  }
  if (keepRecordOfShortVideo(state, clip)) {
    closeGraph(replay);
    closeDialog(state);
    return;
  }
  if (first < 0) {
    closeGraph(replay);
    closeDialog(state);
    warnFieldOrder(state);
    return;
  }
  CKTABLE& objects = *state.objects;
  if (lifecycle.dialogOpen && !runControl().stopRequested &&
      wantsRetry(state.settings.autodl, run.tryNo, objects.GetInt(first, ObjCol::pix),
                 objects.GetTextOrEmpty(first, ObjCol::class_),
                 objects.GetFloat(first, ObjCol::av))) {
    run.tryNo += 1;
    if (run.tryNo == 3) {
      run.dlAdjust += 6;
      restrictToDetection(state);
    } else {
      run.dlAdjust -= 3;
    }
    if (startRun(state, replay)) return;
  }
  reportCut(state, clip);
  if (keepEarlierRecord(state, clip)) {
    state.driver.recordWritten = 0;
  } else {
    lifecycle.recordCut = runCut(state).limit;
    state.driver.recordWritten = saveAnalysisRecord(state);
    state.driver.recordFailed = !state.driver.recordWritten;
    lifecycle.recordCut = nullptr;
  }
  closeGraph(replay);
  closeDialog(state);
  warnFieldOrder(state);
}

void stopRun(AppState& state, CReplayThread& replay) {
  runControl().stopRequested = 1;
  // Whatever the replay thread was doing has ended once it handled one more
  // command; a run still open is ended here and counts as done.
  closeGraph(replay);
  if (runUnderWay(state)) endOfClip(state, replay);
  drainMainThreadQueue();  // the replay thread's end message, when it came
  if (state.driver.lifecycle.finishPending) finishRun(state, replay);
}

int analyzeClip(AppState& state) {
  if (!state.replayThread) return 0;
  return analyzeClip(state, *state.replayThread);
}

int analyzeClip(AppState& state, CReplayThread& replay) {
  AnalysisDriver& driver = state.driver;
  RunLifecycle& lifecycle = driver.lifecycle;
  driver.recordWritten = 0;
  driver.recordFailed = 0;
  driver.recordKept = 0;
  lifecycle.timeLimitHit = false;
  state.analysis.stepCapHit = false;
  if (state.currentClip < 0 || !state.clips || !state.objects) return 0;
  if (state.clips->GetUnsigned(state.currentClip, ClipCol::MT) & kFlagRefusedValue) {
    // A record written now would carry the time the clip fell back on, and
    // would win over the capture record at the next scan.
    ShowMessage("Cannot analyze %s: its record holds a value refused when its directory was read",
                state.clips->GetTextOrEmpty(state.currentClip, ClipCol::clip_name));
    driver.recordFailed = 1;
    return 0;
  }
  RunControl& control = runControl();
  control.stopRequested = 0;
  state.progressDialog = nullptr;
  state.analysis.dlAdjust = 0;
  state.analysis.tryNo = 1;
  lifecycle.finishPending = false;
  lifecycle.wrongWidth = lifecycle.wrongHeight = 0;
  lifecycle.stoppedBeforeRun = control.stopAll != 0;
  if (driver.clipsTotal <= 0 || driver.clipsDone <= 0) driver.clipsDone = driver.clipsTotal = 1;

  setMessageHandler(WM_FRAMES_ENDED,
                    [&state, &replay](const Message&) { finishRun(state, replay); });
  if (!startRun(state, replay)) {
    clearMessageHandler(WM_FRAMES_ENDED);
    return 0;
  }
  CKTABLE& clips = *state.clips;
  char line1[1024];
  std::snprintf(line1, sizeof line1, "Analyzing %d / %d \n%s %s", driver.clipsDone,
                driver.clipsTotal, clips.GetTextOrEmpty(state.currentClip, ClipCol::directory),
                clips.GetTextOrEmpty(state.currentClip, ClipCol::clip_name));
  ProgressDialogSpec spec;
  spec.line1 = line1;
  spec.autoCloseMs = driver.timeLimitMs;
  // The limit counts from the last frame analysed or replayed (frames after
  // the step cap are replayed, not analysed): a slow machine that keeps going
  // is not cut, a clip that hangs is. Each term only grows within its try,
  // and each has its own bits (positions up to 6800 s, a million fields).
  spec.progress = [&state, &replay] {
    return (static_cast<long long>(state.analysis.tryNo) << 56) +
           (static_cast<long long>(state.analysis.fieldNo) << 36) + replay.currentPosition();
  };
  lifecycle.dialogOpen = true;
  uiHooks().runProgressDialog(spec);
  lifecycle.dialogOpen = false;
  lifecycle.timeLimitHit = control.timedOut != 0 && runUnderWay(state);
  stopRun(state, replay);
  clearMessageHandler(WM_FRAMES_ENDED);
  return driver.recordWritten;
}

}  // namespace kv2
