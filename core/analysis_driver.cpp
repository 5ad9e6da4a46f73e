/*
 * Finishes a clip's analysis run and drives the batch over all listed clips. writeRunResults links
 * the trails, points the per-frame store at them, opens the optional log, then for each trail runs
 * processTrail, the photometry slot and the classify slot in that order, and finally writes the
 * clip's summary columns and refreshes the main and mask editor pages. lifecycle.brightest is
 * shared: writeRunResults resets it, photometryRow fills it trail by trail, and summariseClip
 * applies it to the clip and resets it. analyzeAll wraps its clip loop in beginBatchCalibration
 * and endBatchCalibration; saveAnalysisRecord, wantsRetry and restrictToDetection serve single
 * runs and their retries.
 */
#include "core/analysis_driver.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "analysis/analysis_session.h"
#include "analysis/classification_ops.h"
#include "analysis/frame_acquisition.h"
#include "analysis/photometry.h"
#include "analysis/profile_sky_mapping.h"
#include "analysis/trail_linking.h"
#include "astro/calibration/calibration_sequence.h"
#include "astro/calibration/profile_calibration.h"
#include "core/analysis_record.h"
#include "core/app_state.h"
#include "core/missing_still.h"
#include "core/storage/cell_table.h"
#include "core/storage/clip_files.h"
#include "core/storage/messages.h"
#include "core/storage/table_schemas.h"
#include "platform/ui_hooks.h"

namespace kv2 {

namespace {

// The frames value of a clip whose length was not known; writeRunResults replaces it with the
// count from the run.
constexpr int kUnknownLength = 999999;
constexpr int kVideoFlags = kFlagVideos;
// Bit ORed into the clip's MT column once its record is written.
constexpr int kRecordFlag = 0x20000;
// The media text is padded with spaces to 8 characters so that index 5 exists before it is set to
// 'X'.
constexpr int kRecordMediaPosition = 5;
constexpr int kMediaLength = 8;
// Retry limits: a first object of 100 or more pixels is never retried, and tries stop at 5.
constexpr int kRetryPixLimit = 100;
constexpr int kMaxTries = 5;
// Half-width of the square kept around the strongest detect byte: ±10 pixels, so 21 x 21 when it
// is not clipped by the edge.
constexpr int kDetectWindow = 10;
// Bit in byte 0 of each mask pixel that restrictToDetection sets everywhere and clears inside the
// window.
constexpr uint8_t kOptionalBit = 4;

}  // namespace

// Classification runs only when stream data are loaded; the class column is returned either way,
// and may be empty.
std::string classifyRow(AppState& state, int row, std::FILE* log) {
  if (state.streams) classifyAndPlaceObject(state, row, log);
  return state.objects->GetTextOrEmpty(row, ObjCol::class_);
}

// Adds this row to lifecycle.brightest, which summariseClip later applies to the clip; the peak
// line is written only when a log is open.
void photometryRow(AppState& state, int row, int trail, const TrailRow&, std::FILE* log) {
  const Trail& t = state.analysis.trails[trail];
  rowPhotometry(*state.objects, row, t, state.calibration.line, &state.driver.lifecycle.brightest);
  if (log) std::fputs(peakLine(state.analysis, t, state.calibration.line).c_str(), log);
}

void summariseClip(AppState& state, int clip) {
  BrightestObject& brightest = state.driver.lifecycle.brightest;
  applyBrightestObject(*state.clips, *state.objects, clip, brightest);
  // Reset so that the next clip's run does not inherit this clip's brightest row.
  brightest = BrightestObject{};
}

AnalysisDriver& analysisDriver() { return appState().driver; }

// The store keeps pointers into run.objects, so that vector must not be resized while the paths
// are in use.
void keepTrailFrames(const AnalysisRun& run, int trails, FramePaths& paths) {
  paths.clear();
  for (int t = 0; t < trails && t < kMaxPathObjects; ++t) {
    const Trail& trail = run.trails[static_cast<size_t>(t)];
    for (int i = 0; i < trail.len; ++i)
      if (!paths.append(t, &run.objects[static_cast<size_t>(trail.objects[i])])) break;
  }
}

// Example: autodl 1, tryNo 2, pix 40 and class "__noise" give true; the same with pix 100 gives
// false.
bool wantsRetry(int autodl, int tryNo, int pix, const std::string& className, double av) {
  if (autodl == 0 || tryNo >= kMaxTries || pix >= kRetryPixLimit) return false;
  return className == "__none" || className == "__noise" || av < 0.0001;
}

void writeRunResults(AppState& state, double framesPerSecond) {
  AnalysisDriver& driver = state.driver;
  AnalysisRun& run = state.analysis;
  CKTABLE& clips = *state.clips;
  CKTABLE& objects = *state.objects;
  const int clip = state.currentClip;
  const Settings& s = state.settings;

  // For a clip of unknown length, the rate is stored only above 0.1 fps; the count is fieldNo + 1,
  // or fieldNo / 2 + 1 when interlaced, so field 99 gives 50 frames.
  if (clips.GetInt(clip, ClipCol::frames) == kUnknownLength) {
    if (framesPerSecond > 0.1)
      clips.SetFloat(clip, ClipCol::fps, static_cast<float>(framesPerSecond));
    clips.SetInt(clip, ClipCol::frames, (run.params.inter ? run.fieldNo / 2 : run.fieldNo) + 1);
  }

  // Cleared before the trail loop, because the photometry slot accumulates into it.
  driver.lifecycle.brightest = BrightestObject{};
  const int trails = linkTrails(run);
  // The rows are measured in place, so the per-frame store can point at the
  // trails' objects before their positions are filled in.
  keepTrailFrames(run, trails, state.framePaths);
  const std::string clipName = clips.GetTextOrEmpty(clip, ClipCol::clip_name);
  // With no starLinks slot, the default summary is used, so rstar is 0.
  const StarLinkSummary stars = driver.starLinks ? driver.starLinks(state) : StarLinkSummary{};
  AnalysisLog log;
  // The log opens only when a_log is non-zero and the file can be opened; each later write checks
  // log.file().
  if (s.a_log != 0 && log.open(clips.GetTextOrEmpty(clip, ClipCol::directory), clipName))
    writeLogHeader(log.file(), clipName, run.DL, s.p_dloffset, run.litCount, trails, stars);
  if (log.file() && headFlashSetAside(run))
    std::fprintf(log.file(),
                 "kv2_flash set aside: head field %d rose by %d; level %d from the other frames\n",
                 run.peakHeadField, run.peakHeadLevel, run.noiseLevel);
  if (log.file() && state.calibration.verdict.asked)
    std::fprintf(log.file(), "kv2_calib %s %s\n", verdictText(state.calibration.verdict).c_str(),
                 verdictEvidence(state.calibration.verdict).c_str());

  // One sky mapping, built from the profile and the clip's time, serves every trail.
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
    // For each trail, a negative cdeg gives 99; otherwise the larger of cdeg and cdegmax is taken,
    // so 3 and 2 give 3. With no trails it stays -1.
    cdegmax = row.cdeg < 0 ? 99 : (row.cdegmax < row.cdeg ? row.cdeg : row.cdegmax);
  }
  const RunCut cut = runCut(state);
  if (log.file() && cut.limit)
    std::fprintf(log.file(), "kv2_cut limit=%s step=%d steps=%d\n", cut.limit, cut.step,
                 cut.planned);
  // Closed before the columns are written, so the log is complete even if a later step stops.
  log.close();

  char kv[16];
  // The version number as text, e.g. "303", which fits easily in 16 bytes.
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
}

void restrictToDetection(AppState& state) {
  AnalysisRun& run = state.analysis;
  const int W = state.settings.cx, H = state.settings.cy;
  std::vector<uint8_t>& layer = state.maskLayer.pixels;
  const size_t n = static_cast<size_t>(W) * H;
  int best = 0;
  size_t at = 0;
  // The scan runs only when the layer holds 3 bytes for each of W x H pixels. The strict > keeps
  // the first pixel with the top value.
  if (layer.size() == 3 * n) {
    for (size_t i = 0; i < n; ++i)
      if (layer[3 * i + 2] > best) {
        best = layer[3 * i + 2];
        at = i;
      }
  }
  // No detect byte means no window, so the mask is left unchanged and only the level is lowered.
  if (best == 0) {
    run.dlAdjust -= 10;
    return;
  }
  for (size_t i = 0; i < n; ++i) layer[3 * i] |= kOptionalBit;
  const int x = static_cast<int>(at % W), y = static_cast<int>(at / W);
  // The window is clamped to the image: a peak at (5, 3) covers x 0..15 and y 0..13.
  for (int yy = std::max(0, y - kDetectWindow); yy <= std::min(H - 1, y + kDetectWindow); ++yy)
    for (int xx = std::max(0, x - kDetectWindow); xx <= std::min(W - 1, x + kDetectWindow); ++xx)
      layer[3 * (static_cast<size_t>(yy) * W + xx)] &= static_cast<uint8_t>(~kOptionalBit);
}

int saveAnalysisRecord(AppState& state) {
  AnalysisDriver& driver = analysisDriver();
  const int clip = state.currentClip;
  // Returns 0 without touching the table when there is no current clip, no clip table, no
  // writeRecord slot, or the write fails.
  if (clip < 0 || !state.clips) return 0;
  if (!driver.writeRecord || !driver.writeRecord(state)) return 0;
  CKTABLE& clips = *state.clips;
  clips.SetInt(clip, ClipCol::MT, clips.GetInt(clip, ClipCol::MT) | kRecordFlag);
  std::string media = clips.GetTextOrEmpty(clip, ClipCol::media);
  if (media.size() < kMediaLength) media.resize(kMediaLength, ' ');
  media[kRecordMediaPosition] = 'X';
  clips.SetText(clip, ClipCol::media, media.c_str());
  // The profile name is the clip name plus "A.XML", so clip "ABC" gives "ABCA.XML".
  const std::string profile = std::string(clips.GetTextOrEmpty(clip, ClipCol::clip_name)) + "A.XML";
  clips.SetText(clip, ClipCol::profile, profile.c_str());
  state.currentProfileName = profile;
  return 1;
}

int analyzeAll(AppState& state, bool onlyUnclassified) {
  AnalysisDriver& driver = analysisDriver();
  RunControl& control = runControl();
  // Cleared at the start, so a stop from an earlier batch does not end this one at once.
  control.stopAll = 0;
  if (!state.clips) return 0;
  CKTABLE& clips = *state.clips;
  int total = 0;
  // clipsTotal counts every present line, video or not, while clipsDone counts only the clips
  // actually taken up.
  for (int line = 0; line < clips.lineCount(); ++line)
    if (clips.IsLinePresent(line)) ++total;
  driver.clipsTotal = total;
  driver.clipsDone = 0;
  int analysed = 0;
  // Every clip's calibration starts from its directory's profile, not from
  // its record's.
  beginBatchCalibration(state);
  // Clips before the current one are not visited.
  const int start = state.currentClip >= 0 ? state.currentClip : 0;
  for (int line = start; line < clips.lineCount(); ++line) {
    if (!clips.IsLinePresent(line)) continue;
    if ((clips.GetInt(line, ClipCol::MT) & kVideoFlags) == 0) continue;
    if (onlyUnclassified) {
      const std::string cls = clips.GetTextOrEmpty(line, ClipCol::class_);
      // An empty class, or one starting with '_', counts as unclassified.
      if (!cls.empty() && cls[0] != '_') continue;
    }
    if (driver.include && !driver.include(state, line)) continue;
    if (driver.selectClip)
      driver.selectClip(state, line);
    else
      state.currentClip = line;
    // If selection did not make this line current, the clip is skipped.
    if (state.currentClip != line) continue;
    driver.clipsDone += 1;
    // errm is set to -1 before each analysis.
    clips.SetFloat(line, ClipCol::errm, -1);
    if (clips.GetUnsigned(line, ClipCol::MT) & kFlagRefusedValue) {
      // Passed over by analyzeClip: nothing to calibrate, and no verdict of
      // the clip before may count for it.
      state.calibration.verdict = CalibrationVerdict{};
    } else if ((state.settings.a_pos || state.settings.a_M) && driver.calibrateClip) {
      // A clip from another capture program may come without a still: its
      // stars are those of the video's peak hold.
      makeMissingStill(state);
      startClipCalibration(state, line);
      // A cancelled calibration ends the whole batch; endBatchCalibration still runs after the
      // loop.
      if (!driver.calibrateClip(state)) break;
      uiHooks().refreshPage(PageId::MaskEditor);
    }
    analyzeClip(state);
    ++analysed;
    if (driver.clipFinished) driver.clipFinished(state, line);
    // stopAll is checked only after a clip finishes, so the clip under way is completed.
    if (control.stopAll) break;
  }
  endBatchCalibration(state);
  return analysed;
}

}  // namespace kv2
