// The life of one clip's analysis run over the replay thread, in one place.
// The analysis layer does the work of a frame (analyseFrame) and of the
// clip's end (the driver's end-of-clip work); this unit decides when each
// happens and is the only one that talks to the replay thread about a run:
//
//   start        close the replay graph, reset the run (initRun with the mask
//                layer), install the frame consumer, ask for the first frame
//   frame        (main thread) analyse the snapshot and ask for the next one;
//                a frame the run cannot take ends the frames at once
//   end of clip  (replay thread, as the frames end) the clip's rows and
//                columns, then the consumer goes and the finish is pending
//   finish       (main thread, on WM_FRAMES_ENDED) another try at another
//                level, or the analysis record; the graph and dialog close
//   stop         (main thread, once the dialog closed: Stop, the time limit
//                or the finish) wait for the replay thread, end a run still
//                open, finish it
//
// analyzeClip runs the whole of it for the current clip behind the
// processing dialog.
#pragma once

#include <cstdint>
#include <vector>

#include "analysis/photometry.h"

namespace kv2 {

struct AppState;
class CReplayThread;

// What a clip's run carries from its start to its finish; part of the
// driver in the engine object.
struct RunLifecycle {
  // Set at the end of the clip, taken by the finish: the run ended and its
  // record is still to be decided on.
  bool finishPending = false;
  // The Stop button was already down when the clip's run began (a stale
  // stop of an earlier "analyze all" does not make this run stopped).
  bool stoppedBeforeRun = false;
  // The processing dialog of the clip is open.
  bool dialogOpen = false;
  // Size of a frame the run could not take for its size (0 x 0: none came).
  int wrongWidth = 0, wrongHeight = 0;
  // The brightest object row of the run being ended (the photometry slot
  // fills it, the clip summary reads it).
  BrightestObject brightest;
  // The flag bytes of the mask layer, one per pixel, for initRun; sized
  // once to the largest layer seen.
  std::vector<uint8_t> maskFlags;
  // The clip's time limit passed while its run was under way.
  bool timeLimitHit = false;
  // The cut the record being written carries (set only while the finish
  // writes the record of a cut run).
  const char* recordCut = nullptr;
};

// A limit that ended a clip's analysis before the clip's end: "time" (no
// frame for a whole time limit) or "steps" (the step cap). limit is null
// when the run was not cut; step is the steps analysed of the planned.
struct RunCut {
  const char* limit = nullptr;
  int step = 0;
  int planned = 0;
};
RunCut runCut(const AppState& state);

// How a finished run's video fell short of the clip's record: it ended
// before the event (no step analysed), or inside it (its last field came
// before the event's end as the record describes it, with a frame or two of
// slack; only when the record gives a frame count and no limit cut the run).
enum class ShortVideo { None, BeforeEvent, InsideEvent };
struct AnalysisRun;
ShortVideo shortVideoOf(const AnalysisRun& run, int recordedFrames, bool cutByLimit);

// Start: begins a run of the current clip. With a run still under way it
// ends that run instead (its end of clip) and returns 0. Returns 1 when the
// first frame was asked for.
int startRun(AppState& state, CReplayThread& replay);

// Frame: the consumer's onFrame, on the main thread.
void runFrame(AppState& state, CReplayThread& replay);

// End of clip: the consumer's onFramesEnded (on the replay thread), or the
// stop's end of a run still open (on the main thread).
void endOfClip(AppState& state, CReplayThread& replay);

// Finish: after the end of the clip, tries again with another detection
// level, or writes the analysis record and closes the processing dialog.
void finishRun(AppState& state, CReplayThread& replay);

// Stop: once the processing dialog has closed, waits for the replay
// thread, ends a run still under way and finishes it.
void stopRun(AppState& state, CReplayThread& replay);

// Whether a run's frame consumer is installed.
bool runUnderWay(const AppState& state);

// Analyses the current clip with the program's replay thread: shows the
// processing dialog until the run (retries included) ends or no frame was
// analysed for a whole time limit. Returns 1 when the clip's analysis record
// was written. A clip marked kFlagRefusedValue is not analysed: said, with
// the driver's recordFailed set.
int analyzeClip(AppState& state);
int analyzeClip(AppState& state, CReplayThread& replay);

}  // namespace kv2
