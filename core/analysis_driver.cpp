#include "core/analysis_driver.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "analysis/analysis_replay.h"
#include "analysis/analysis_session.h"
#include "analysis/classification_ops.h"
#include "analysis/photometry.h"
#include "analysis/profile_sky_mapping.h"
#include "analysis/trail_linking.h"
#include "core/analysis_record.h"
#include "core/app_state.h"
#include "core/storage/cell_table.h"
#include "core/storage/messages.h"
#include "core/storage/table_schemas.h"
#include "platform/message_ids.h"
#include "platform/message_queue.h"
#include "platform/ui_hooks.h"
#include "video/replay_thread.h"

namespace kv2 {

namespace {

constexpr int kUnknownLength = 999999;
constexpr int kVideoFlags = 0x1 | 0x2;
constexpr int kRecordFlag = 0x20000;
constexpr int kRecordMediaPosition = 5;
constexpr int kMediaLength = 8;
constexpr int kRetryPixLimit = 100;
constexpr int kMaxTries = 5;
constexpr int kDetectWindow = 10;
constexpr uint8_t kOptionalBit = 4;

// Set by the end-of-clip step, taken by finishRun: the run ended and its
// record is still to be decided on.
bool finishPending = false;

// Whether the Stop button was already down when the clip's run began (a
// stale stop of an earlier "analyze all" does not make this run stopped).
bool stoppedBeforeRun = false;

// The user pressed Stop during this run.
bool stoppedByUser() {
  const RunControl& control = runControl();
  return control.stopAll && control.stopRequested && !stoppedBeforeRun;
}

// A stopped run does not replace a record the clip already has: the clip
// reads that record back (the run removed its objects) and keeps it.
bool keepEarlierRecord(AppState& state, int clip) {
  CKTABLE& clips = *state.clips;
  if (!stoppedByUser() || !(clips.GetUnsigned(clip, ClipCol::MT) & kRecordFlag)) return false;
  ReadAnalysisRecord(clips, *state.objects, analysisRecordPath(clips, clip), clip);
  state.currentObject = -1;
  return true;
}

// The brightest object row of the run being ended.
BrightestObject brightestOfRun;

// The flag bytes of the mask layer, one per pixel (null when the layer does
// not match the frame size). Sized once to the largest layer seen.
std::vector<uint8_t> maskFlags;

const uint8_t* maskFlagBytes(AppState& state) {
  const size_t n = static_cast<size_t>(state.settings.cx) * state.settings.cy;
  if (n == 0 || state.maskLayer.pixels.size() != 3 * n) return nullptr;
  if (maskFlags.size() < n) maskFlags.resize(n);
  const uint8_t* layer = state.maskLayer.pixels.data();
  for (size_t i = 0; i < n; ++i) maskFlags[i] = layer[3 * i];
  return maskFlags.data();
}

// Stops the replay graph: returns once the replay thread has handled the
// close (everything posted before it included, so an end-of-clip step it
// was running has returned too).
void closeGraph(CReplayThread& replay) { replay.postAndWait(ReplayCommand::Close); }

// Starts a run of the current clip with the driver's end-of-clip step. A
// frame the run cannot take (the clip's end, a frame of another size) ends
// the run at once instead of leaving it waiting for the time limit.
int startDriverRun(AppState& state, CReplayThread& replay) {
  auto ended = [&state, &replay] { endOfClip(state, replay); };
  if (!startRun(state, replay, maskFlagBytes(state), ended)) return 0;
  FrameConsumer consumer;
  consumer.onFrame = [&state, &replay] {
    const ReplayControlBlock& block = replay.controlBlock;
    const bool atEnd =
        replay.clipDuration() > 0 && replay.currentPosition() >= replay.clipDuration();
    const bool wrongSize =
        block.snapshot && (block.width != state.analysis.W || block.height != state.analysis.H);
    onFrame(state, replay);
    if ((atEnd || wrongSize) && !runControl().stopRequested && runUnderWay(state)) {
      replay.consumerLastFrame = -1;
      replay.post(ReplayCommand::NextFrame);
    }
  };
  consumer.onFramesEnded = ended;
  replay.setFrameConsumer(std::move(consumer));
  return 1;
}

void closeDialog() { mainThreadQueue().post(WM_CLOSE_PROGRESS); }

void warnFieldOrder(const AppState& state) {
  if (state.analysis.fieldOrderSuspect)
    ShowMessage(" Warning!! Field Order may be invalid\nPlease confirm bbf setting");
}

}  // namespace

std::string classifyRow(AppState& state, int row, std::FILE* log) {
  if (state.streams) classifyAndPlaceObject(state, row, log);
  return state.objects->GetTextOrEmpty(row, ObjCol::class_);
}

void photometryRow(AppState& state, int row, int trail, const TrailRow&, std::FILE* log) {
  const Trail& t = state.analysis.trails[trail];
  rowPhotometry(*state.objects, row, t, state.calibration.line, &brightestOfRun);
  if (log) std::fputs(peakLine(state.analysis, t, state.calibration.line).c_str(), log);
}

void summariseClip(AppState& state, int clip) {
  applyBrightestObject(*state.clips, *state.objects, clip, brightestOfRun);
}

AnalysisDriver& analysisDriver() { return appState().driver; }

bool wantsRetry(int autodl, int tryNo, int pix, const std::string& className, double av) {
  if (autodl == 0 || tryNo >= kMaxTries || pix >= kRetryPixLimit) return false;
  return className == "__none" || className == "__noise" || av < 0.0001;
}

void endOfClip(AppState& state, CReplayThread& replay) {
  AnalysisDriver& driver = analysisDriver();
  AnalysisRun& run = state.analysis;
  CKTABLE& clips = *state.clips;
  CKTABLE& objects = *state.objects;
  const int clip = state.currentClip;
  const Settings& s = state.settings;

  if (clips.GetInt(clip, ClipCol::frames) == kUnknownLength) {
    const double fps = replay.controlBlock.framesPerSecond;
    if (fps > 0.1) clips.SetFloat(clip, ClipCol::fps, static_cast<float>(fps));
    clips.SetInt(clip, ClipCol::frames, (run.params.inter ? run.fieldNo / 2 : run.fieldNo) + 1);
  }

  brightestOfRun = BrightestObject{};
  const int trails = linkTrails(run);
  const std::string clipName = clips.GetTextOrEmpty(clip, ClipCol::clip_name);
  const StarLinkSummary stars = driver.starLinks ? driver.starLinks(state) : StarLinkSummary{};
  AnalysisLog log;
  if (s.a_log != 0 && log.open(clips.GetTextOrEmpty(clip, ClipCol::directory), clipName))
    writeLogHeader(log.file(), clipName, run.DL, s.p_dloffset, run.litCount, trails, stars);

  const ProfileSkyMapping sky(s.profile, run.W, run.H, state.astro.clipTime.mjdTt,
                              state.astro.clipTime.lstDeg);
  double cdegmax = -1;
  for (int t = 0; t < trails; ++t) {
    TrailRow row;
    const int line = processTrail(state, t, sky, log.file(), &row);
    if (driver.photometry) driver.photometry(state, line, t, row, log.file());
    std::string className = driver.classify ? driver.classify(state, line, log.file())
                                            : objects.GetTextOrEmpty(line, ObjCol::class_);
    checkFieldOrder(state, row, className);
    cdegmax = row.cdeg < 0 ? 99 : (row.cdegmax < row.cdeg ? row.cdeg : row.cdegmax);
  }
  log.close();

  char kv[16];
  std::snprintf(kv, sizeof kv, "%d", kProgramVersionNumber);
  clips.SetText(clip, ClipCol::kv, kv);
  clips.SetInt(clip, ClipCol::o, trails);
  clips.SetInt(clip, ClipCol::dl, run.DL);
  clips.SetInt(clip, ClipCol::leap, s.p_maxleap);
  clips.SetInt(clip, ClipCol::selerr, s.a_selecterr);
  clips.SetInt(clip, ClipCol::pixs, run.litCount);
  clips.SetInt(clip, ClipCol::rstar, static_cast<int>(stars.links.size()));
  clips.SetFloat(clip, ClipCol::ddega, static_cast<float>(stars.mean()));
  clips.SetFloat(clip, ClipCol::ddegm, static_cast<float>(stars.largest()));
  clips.SetFloat(clip, ClipCol::cdegmax, static_cast<float>(cdegmax));
  if (driver.clipSummary) driver.clipSummary(state, clip);

  uiHooks().refreshPage(PageId::Main);
  uiHooks().refreshPage(PageId::MaskEditor);
  finishPending = true;
  endRun(state, replay);
}

void restrictToDetection(AppState& state) {
  AnalysisRun& run = state.analysis;
  const int W = state.settings.cx, H = state.settings.cy;
  std::vector<uint8_t>& layer = state.maskLayer.pixels;
  const size_t n = static_cast<size_t>(W) * H;
  int best = 0;
  size_t at = 0;
  if (layer.size() == 3 * n) {
    for (size_t i = 0; i < n; ++i)
      if (layer[3 * i + 2] > best) {
        best = layer[3 * i + 2];
        at = i;
      }
  }
  if (best == 0) {
    run.dlAdjust -= 10;
    return;
  }
  for (size_t i = 0; i < n; ++i) layer[3 * i] |= kOptionalBit;
  const int x = static_cast<int>(at % W), y = static_cast<int>(at / W);
  for (int yy = std::max(0, y - kDetectWindow); yy <= std::min(H - 1, y + kDetectWindow); ++yy)
    for (int xx = std::max(0, x - kDetectWindow); xx <= std::min(W - 1, x + kDetectWindow); ++xx)
      layer[3 * (static_cast<size_t>(yy) * W + xx)] &= static_cast<uint8_t>(~kOptionalBit);
}

void finishRun(AppState& state, CReplayThread& replay) {
  if (!finishPending) return;
  finishPending = false;
  AnalysisDriver& driver = analysisDriver();
  AnalysisRun& run = state.analysis;
  const int clip = state.currentClip;
  if (clip < 0 || !state.clips) return;
  const int first = state.clips->GetInt(clip, ClipCol::oline);
  if (run.fieldNo == 0 && !runControl().stopRequested) {
    // Not one frame reached the analysis (a video that cannot be read, or
    // of another frame size): another level would not help, and the clip
    // keeps the record it had.
    closeGraph(replay);
    if (driver.dialogOpen) closeDialog();
    ShowMessage("Cannot analyze %s: no frame of its video could be read",
                state.clips->GetTextOrEmpty(clip, ClipCol::clip_name));
    return;
  }
  if (first < 0) {
    closeGraph(replay);
    if (driver.dialogOpen) closeDialog();
    warnFieldOrder(state);
    return;
  }
  CKTABLE& objects = *state.objects;
  if (driver.dialogOpen && !runControl().stopRequested &&
      wantsRetry(state.settings.autodl, run.tryNo, objects.GetInt(first, ObjCol::pix),
                 objects.GetTextOrEmpty(first, ObjCol::class_),
                 objects.GetFloat(first, ObjCol::av))) {
    closeGraph(replay);
    run.tryNo += 1;
    if (run.tryNo == 3) {
      run.dlAdjust += 6;
      restrictToDetection(state);
    } else {
      run.dlAdjust -= 3;
    }
    if (startDriverRun(state, replay)) return;
  }
  driver.recordWritten = keepEarlierRecord(state, clip) ? 0 : saveAnalysisRecord(state);
  closeGraph(replay);
  if (driver.dialogOpen) closeDialog();
  warnFieldOrder(state);
}

int analyzeClip(AppState& state) {
  if (!state.replayThread) return 0;
  return analyzeClip(state, *state.replayThread);
}

int analyzeClip(AppState& state, CReplayThread& replay) {
  AnalysisDriver& driver = analysisDriver();
  driver.recordWritten = 0;
  if (state.currentClip < 0 || !state.clips || !state.objects) return 0;
  RunControl& control = runControl();
  control.stopRequested = 0;
  state.progressDialog = nullptr;
  state.analysis.dlAdjust = 0;
  state.analysis.tryNo = 1;
  finishPending = false;
  stoppedBeforeRun = control.stopAll != 0;
  if (driver.clipsTotal <= 0 || driver.clipsDone <= 0) driver.clipsDone = driver.clipsTotal = 1;

  setMessageHandler(WM_FRAMES_ENDED,
                    [&state, &replay](const Message&) { finishRun(state, replay); });
  if (!startDriverRun(state, replay)) {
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
  driver.dialogOpen = true;
  uiHooks().runProgressDialog(spec);
  driver.dialogOpen = false;
  control.stopRequested = 1;

  // The time limit or a stop closed the dialog: whatever the replay thread
  // was doing has ended once it took one more command; a run still open is
  // finished here and counts as done.
  closeGraph(replay);
  if (runUnderWay(state)) endOfClip(state, replay);
  drainMainThreadQueue();  // the replay thread's end message, when it came
  if (finishPending) finishRun(state, replay);
  clearMessageHandler(WM_FRAMES_ENDED);
  return driver.recordWritten;
}

int saveAnalysisRecord(AppState& state) {
  AnalysisDriver& driver = analysisDriver();
  const int clip = state.currentClip;
  if (clip < 0 || !state.clips) return 0;
  if (!driver.writeRecord || !driver.writeRecord(state)) return 0;
  CKTABLE& clips = *state.clips;
  clips.SetInt(clip, ClipCol::MT, clips.GetInt(clip, ClipCol::MT) | kRecordFlag);
  std::string media = clips.GetTextOrEmpty(clip, ClipCol::media);
  if (media.size() < kMediaLength) media.resize(kMediaLength, ' ');
  media[kRecordMediaPosition] = 'X';
  clips.SetText(clip, ClipCol::media, media.c_str());
  const std::string profile = std::string(clips.GetTextOrEmpty(clip, ClipCol::clip_name)) + "A.XML";
  clips.SetText(clip, ClipCol::profile, profile.c_str());
  state.currentProfileName = profile;
  return 1;
}

int analyzeAll(AppState& state, bool onlyUnclassified) {
  AnalysisDriver& driver = analysisDriver();
  RunControl& control = runControl();
  control.stopAll = 0;
  if (!state.clips) return 0;
  CKTABLE& clips = *state.clips;
  int total = 0;
  for (int line = 0; line < clips.lineCount(); ++line)
    if (clips.IsLinePresent(line)) ++total;
  driver.clipsTotal = total;
  driver.clipsDone = 0;
  int analysed = 0;
  const int start = state.currentClip >= 0 ? state.currentClip : 0;
  for (int line = start; line < clips.lineCount(); ++line) {
    if (!clips.IsLinePresent(line)) continue;
    if ((clips.GetInt(line, ClipCol::MT) & kVideoFlags) == 0) continue;
    if (onlyUnclassified) {
      const std::string cls = clips.GetTextOrEmpty(line, ClipCol::class_);
      if (!cls.empty() && cls[0] != '_') continue;
    }
    if (driver.include && !driver.include(state, line)) continue;
    if (driver.selectClip)
      driver.selectClip(state, line);
    else
      state.currentClip = line;
    if (state.currentClip != line) continue;
    driver.clipsDone += 1;
    clips.SetFloat(line, ClipCol::errm, -1);
    if ((state.settings.a_pos || state.settings.a_M) && driver.calibrateClip) {
      if (!driver.calibrateClip(state)) break;
      uiHooks().refreshPage(PageId::MaskEditor);
    }
    analyzeClip(state);
    ++analysed;
    if (driver.clipFinished) driver.clipFinished(state, line);
    if (control.stopAll) break;
  }
  return analysed;
}

}  // namespace kv2
