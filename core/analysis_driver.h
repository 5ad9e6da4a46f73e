// The analysis driver: the work at the end of a clip's run (trail linking,
// the per-trail measurements, photometry, classification and trajectory, the
// clip's summary columns and the analysis log), whether a run is tried again
// with another detection level, the analysis record, and "analyze all" over
// the listed clips. When each of these happens in a run is decided by the
// run's lifecycle (core/analysis_run_lifecycle.h).
//
// The steps that belong to other parts of the program (photometry,
// classification and trajectory, the star links, the analysis record, the
// selection and calibration of a clip) are reached through the slots of
// AnalysisDriver; an empty slot leaves its columns at the not-computed values.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "analysis/analysis_log.h"
#include "analysis/analysis_run.h"
#include "analysis/trail_positions.h"
#include "core/analysis_run_lifecycle.h"
#include "core/storage/frame_paths.h"

namespace kv2 {

struct AppState;

// The program's version as the clip's kv column carries it (3.03 -> 303).
inline constexpr int kProgramVersionNumber = 303;

// How long one clip may go without an analysed frame (retries included).
inline constexpr int kClipTimeLimitMs = 60000;

// The engine's classification and trajectory of a new object row: type
// class, stream matching, start and end points, entry velocity (nothing but
// the row's class without a stream catalogue). Returns the row's class.
std::string classifyRow(AppState& state, int row, std::FILE* log);
// The engine's photometry of a new object row: Lmax and mag on the
// photometric line in force, the light curve's peak line in the log.
void photometryRow(AppState& state, int row, int trail, const TrailRow& measured, std::FILE* log);
// The clip's mag, sec and class from the brightest object row of the run.
void summariseClip(AppState& state, int clip);

struct AnalysisDriver {
  int clipsDone = 0;
  int clipsTotal = 0;
  int timeLimitMs = kClipTimeLimitMs;

  // Per new object row, in this order: photometry (the row's Lmax and mag;
  // trail is the run's trail the row was measured from), then classification
  // and trajectory (returns the row's class name; log may be null).
  std::function<void(AppState&, int row, int trail, const TrailRow&, std::FILE* log)> photometry =
      photometryRow;
  std::function<std::string(AppState&, int row, std::FILE* log)> classify = classifyRow;
  // The clip's mag, sec and class from its brightest object row.
  std::function<void(AppState&, int clip)> clipSummary = summariseClip;
  // The valid star links of the current clip.
  std::function<StarLinkSummary(AppState&)> starLinks;
  // Writes the current clip's analysis record (and its ECSV with AP.ecsv);
  // returns 1 when written.
  std::function<int(AppState&)> writeRecord;
  // Loads clip line (makes it current with its profile, time, mask layer
  // and video).
  std::function<void(AppState&, int line)> selectClip;
  // Star links, pointing adjustment and photometric calibration of the
  // current clip ("adjust pos", "adjust mag"); 0 when the user cancelled.
  std::function<int(AppState&)> calibrateClip;
  // "ADJUST" of the current clip (links, pointing, photometric fit), run by
  // the "A" buttons before they analyse; returns the fit point count.
  std::function<int(AppState&)> adjustAndCalibrate;
  // Whether analyzeAll takes clip line (empty: every clip with a video);
  // lets a batch share the clips of one list among several processes.
  std::function<bool(AppState&, int line)> include;
  // Called after each clip of analyzeAll (progress of a front end).
  std::function<void(AppState&, int line)> clipFinished;

  // Outcome of the clip analysed last: 1 when its record was written;
  // recordFailed 1 when it was to be written and could not be, or the clip
  // was passed over for a value its record holds (kFlagRefusedValue).
  int recordWritten = 0;
  int recordFailed = 0;
  // recordKept 1 when the clip's earlier record was kept because its video
  // ends before or inside the event that record describes.
  int recordKept = 0;
  // The run under way, from its start to its finish.
  RunLifecycle lifecycle;
};

// The driver of the engine object.
AnalysisDriver& analysisDriver();

// The work at the end of a clip's run: links the trails, writes an object
// row per trail through the slots, the clip's summary columns and the
// analysis log (AP.a_log). framesPerSecond is the replay's rate, recorded
// for a clip whose length was unknown.
void writeRunResults(AppState& state, double framesPerSecond);

// Points the per-frame store at the trails of a finished run: object k of
// the clip's chain is trail k, and its frames are the trail's objects in
// linking order. Emptied first; trails and frames beyond the store's limits
// are left out.
void keepTrailFrames(const AnalysisRun& run, int trails, FramePaths& paths);

// Limits the next try to the neighbourhood of the mask layer's strongest
// detect byte (or lowers the level by 10 when there is none).
void restrictToDetection(AppState& state);

// Whether a finished run is tried again (automatic retries on, tries left,
// a weak first object).
bool wantsRetry(int autodl, int tryNo, int pix, const std::string& className, double av);

// Analyses every listed clip with a video from the current clip (or the
// first) on; onlyUnclassified skips clips classified as meteors. With
// "adjust pos" or "adjust mag" on, a clip without a still image gets its
// peak hold as its P image before it is calibrated. Returns the number of
// clips analysed.
int analyzeAll(AppState& state, bool onlyUnclassified = false);

// Writes the current clip's analysis record and marks the clip as having
// one. Returns 1 when written.
int saveAnalysisRecord(AppState& state);

}  // namespace kv2
