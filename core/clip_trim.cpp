/*
 * Plans and performs the trim of the current AVI clip. planTrim picks a 1-based frame range from
 * the head and tail counts and the trim settings. The replay thread copies that range into a
 * temporary file while a progress dialog polls its frame counter. The result must pass
 * trimmedCounts and plausibleTrim, and verifiedCopy must read it back; only then is the copy
 * renamed over the video and the original removed. The clip line, object frames, trails, analysis
 * record, capture record and CSV logs are then updated. TrimListedClips selects each listed clip
 * in turn and stops once stopAll is set.
 */
#include "core/clip_trim.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "core/analysis_record.h"
#include "core/app_state.h"
#include "core/clip_file_ops.h"
#include "core/clip_list.h"
#include "core/clip_select.h"
#include "core/storage/capture_csv.h"
#include "core/storage/cell_table.h"
#include "core/storage/clip_files.h"
#include "core/storage/messages.h"
#include "core/storage/table_schemas.h"
#include "core/storage/xml_record.h"
#include "platform/ui_hooks.h"
#include "video/clip_decoder.h"
#include "video/replay_thread.h"

namespace kv2 {

namespace {

// The shortest clip trimmed or produced: planTrim keeps first at most total-20 and last at least
// first+20, so 21 frames remain.
constexpr int kShortestClip = 21;

// The copy is complete: it opens, holds the expected number of frames and
// its first and last frames decode.
bool verifiedCopy(const std::string& path, int frames) {
  ClipDecoder copy;
  if (copy.open(path) != ClipDecoder::OpenResult::Opened) return false;
  if (copy.info().frameCount != frames) return false;
  // Frames are 0-based here, so frames-1 is the last frame of the copy.
  return copy.seekFrame(0) && copy.seekFrame(frames - 1);
}

// Moves frame numbers back by shift, clamped at 0, for every object of the clip's chain and for
// the current run's trail tracks.
void shiftFrames(AppState& state, int clip, int shift) {
  CKTABLE& clips = *state.clips;
  CKTABLE& objects = *state.objects;
  int row = clips.GetInt(clip, ClipCol::oline);
  // The walk ends on a negative or out-of-table link, an absent line, or after lineCount+1 steps.
  for (int steps = 0; row >= 0 && row < objects.lineCount() && steps <= objects.lineCount();
       ++steps) {
    if (!objects.IsLinePresent(row)) break;
    objects.SetInt(row, ObjCol::fs, std::max(0, objects.GetInt(row, ObjCol::fs) - shift));
    objects.SetInt(row, ObjCol::fe, std::max(0, objects.GetInt(row, ObjCol::fe) - shift));
    row = objects.GetInt(row, ObjCol::olinenext);
  }
  // The trail tracks held for the current clip.
  AnalysisRun& run = state.analysis;
  // Counts are also bounded by the vectors' sizes, so nothing past what is held is read.
  for (int t = 0; t < run.trailCount && t < static_cast<int>(run.trails.size()); ++t) {
    Trail& trail = run.trails[t];
    for (int k = 0; k < trail.len && k < static_cast<int>(trail.objects.size()); ++k) {
      const int slot = trail.objects[k];
      if (slot >= 0 && slot < static_cast<int>(run.objects.size()))
        run.objects[slot].fno = std::max(0, run.objects[slot].fno - shift);
    }
    trail.lastFno = std::max(0, trail.lastFno - shift);
  }
}

void patchCaptureRecord(const std::string& path, const TrimCounts& counts) {
  std::string text;
  if (!readTextFile(path, text)) return;
  PatchIntAttribute(text, "frames", counts.total);
  PatchIntAttribute(text, "head", counts.head);
  PatchIntAttribute(text, "tail", counts.tail);
  if (!writeTextFile(path, text)) ShowMessage("Cannot write %s", path.c_str());
}

}  // namespace

// Example: total 200, head 60, tail 80, u_trimhead 30, u_trimtail 40, both limits on. first =
// max(1, 60-30+1) = 31, at most 200-20 = 180. last = max(200-80+40, 31+20) = 160, at most 200.
// Frames 31..160 are kept.
TrimPlan planTrim(int total, int head, int tail, const Settings& s) {
  TrimPlan plan;
  if (total < kShortestClip) return plan;
  const bool headOn = s.u_trimheadON != 0;
  const bool tailOn = s.u_trimtailON != 0;
  // Nothing is trimmed unless an enabled limit is actually exceeded.
  if (!((headOn && head > s.u_trimhead) || (tailOn && tail > s.u_trimtail))) return plan;
  plan.trim = true;
  plan.first = 1;
  if (headOn) {
    plan.first = std::max(1, head - s.u_trimhead + 1);
    plan.first = std::min(plan.first, total - 20);
  }
  // last stays -1, meaning to the end, when the tail limit is off.
  plan.last = -1;
  if (tailOn) {
    plan.last = std::max(total - tail + s.u_trimtail, plan.first + 20);
    plan.last = std::min(plan.last, total);
  }
  return plan;
}

// When the plan runs to the end, received is used as the last frame. Continuing the example with
// received 200: head 60-30 = 30, tail 80-(200-160) = 40, total 160-31+1 = 130.
TrimCounts trimmedCounts(int total, int head, int tail, const TrimPlan& plan, int received) {
  const int last = plan.last >= 0 ? plan.last : received;
  TrimCounts counts;
  counts.head = head - (plan.first - 1);
  counts.tail = tail - (received - last);
  counts.total = last - plan.first + 1;
  (void)total;
  return counts;
}

// The example's 30, 40, 130 passes because 30+40 < 130. A head or tail under 10 or a total under
// 21 fails.
bool plausibleTrim(const TrimCounts& c) {
  return c.head >= 10 && c.tail >= 10 && c.total >= kShortestClip && c.head + c.tail < c.total;
}

TrimOutcome TrimCurrentClip(AppState& state, CReplayThread& replay) {
  // Any replay is closed first, whatever the outcome.
  replay.postAndWait(ReplayCommand::Close);
  const int clip = state.currentClip;
  if (!state.clips || !state.objects || clip < 0 || clip >= state.clips->lineCount() ||
      !state.clips->IsLinePresent(clip))
    return TrimOutcome::NothingToTrim;
  // Only a video chosen as AVI (kind 'a') can be trimmed.
  if (state.clipVideo.videoKind != 'a') {
    ShowMessage("Cannot trim non avi files");
    return TrimOutcome::NotAvi;
  }
  CKTABLE& clips = *state.clips;
  std::string directory, base;
  if (!clipLocation(clips, clip, &directory, &base)) return TrimOutcome::NothingToTrim;
  const int total = clips.GetInt(clip, ClipCol::frames);
  const int head = clips.GetInt(clip, ClipCol::head);
  const int tail = clips.GetInt(clip, ClipCol::tail);
  const TrimPlan plan = planTrim(total, head, tail, state.settings);
  if (!plan.trim) return TrimOutcome::NothingToTrim;

  const std::string videoPath = state.clipVideo.videoPath;
  const std::string temporary = directory + "/tmep.avi";
  std::error_code error;
  std::filesystem::remove(temporary, error);  // a copy left by an earlier, interrupted trim

  ReplayControlBlock& block = replay.controlBlock;
  // The control block gives the replay thread the 1-based range. rangeMode 1 asks for the copy,
  // and the thread clears it when the copy completes.
  block.frameCounter = 0;
  block.firstFrame = plan.first;
  block.lastFrame = plan.last;
  block.notify = nullptr;
  block.rangeMode = 1;
  replay.replayPath = replay.clipVideoPath;  // never the cache copy
  replay.currentClip = clip;
  RunControl& control = runControl();
  control.stopRequested = 0;
  replay.post(ReplayCommand::PlayFromStart);
  ProgressDialogSpec spec;
  spec.line1 = "Trim running";
  spec.line2 = videoPath.substr(0, 255);
  // The dialog's progress is the number of frames the thread has delivered so far.
  spec.progress = [&block] { return static_cast<long long>(loadBlockField(block.frameCounter)); };
  // A graph that could not be built (reported) or stalls delivers nothing
  // more: the dialog then closes by itself and the copy is not used.
  spec.autoCloseMs = 15000;
  uiHooks().runProgressDialog(spec);
  // A run the graph did not complete (Stop, or an error) still has the
  // range mode set; its partial copy must not replace the clip.
  const bool completed = loadBlockField(block.rangeMode) == 0;
  replay.postAndWait(ReplayCommand::Close);
  // rangeMode goes back to 0 for whatever plays next.
  block.rangeMode = 0;

  // Read after Close, so this is the final number of frames delivered.
  const int received = loadBlockField(block.frameCounter);
  const TrimCounts counts = trimmedCounts(total, head, tail, plan, received);
  if (!completed) {
    std::filesystem::remove(temporary, error);
    ShowMessage("Trim stopped (not changed)\n%s", videoPath.c_str());
    return TrimOutcome::Stopped;
  }
  if (!plausibleTrim(counts) || !verifiedCopy(temporary, counts.total)) {
    ShowMessage("Trim error (not chaneged)\n%s\n total %d->%d head %d->%d tail %d->%d",
                videoPath.c_str(), total, counts.total, head, counts.head, tail, counts.tail);
    std::filesystem::remove(temporary, error);
    return TrimOutcome::Rejected;
  }

  // The original is held by a second name (a hard link) until the copy has
  // replaced it in one rename, so at no moment is the clip without a whole
  // video.
  const std::string held = videoPath + ".untrimmed";
  std::filesystem::remove(held, error);
  // holding is false when the link cannot be made; the rename still goes ahead and no held name is
  // removed afterwards.
  const bool holding = ::link(videoPath.c_str(), held.c_str()) == 0;
  if (::rename(temporary.c_str(), videoPath.c_str()) != 0) {
    if (holding) std::filesystem::remove(held, error);
    FatalError(" temp.avi was created but cannot move to %s\n!! please check", videoPath.c_str());
    return TrimOutcome::Rejected;
  }
  replay.dropCacheCopy();
  // The original leaves by the removal mode, under its held name; where it
  // cannot go, it is erased rather than left as a second clip video.
  if (holding) {
    const std::string heldName = std::filesystem::path(held).filename().string();
    if (!removeClipFile(directory, heldName, removalModeOf(state.settings)))
      std::filesystem::remove(held, error);
  }

  clips.SetInt(clip, ClipCol::frames, counts.total);
  clips.SetInt(clip, ClipCol::head, counts.head);
  clips.SetInt(clip, ClipCol::tail, counts.tail);
  // p_head follows the new head count of the current clip.
  state.settings.p_head = counts.head;
  if (plan.first > 1)
    shiftFrames(state, clip, state.settings.p_inter ? 2 * (plan.first - 1) : plan.first - 1);
  const uint32_t files = clips.GetUnsigned(clip, ClipCol::MT);
  if (files & kFlagAnalysisRecord) WriteAnalysisRecord(state);
  if (files & kFlagCaptureRecord) patchCaptureRecord(directory + "/" + base + ".xml", counts);
  // Field index and value pairs for frames, head and tail in the capture logs.
  PatchCaptureLogs(directory, base, {{12, counts.total}, {25, counts.head}, {26, counts.tail}});
  return TrimOutcome::Trimmed;
}

int TrimListedClips(AppState& state, CReplayThread& replay, const std::vector<int>& listed) {
  if (uiHooks().ask("Trim all listed clips ok?", false) != Answer::Yes) return -1;
  RunControl& control = runControl();
  // stopAll is cleared first, so an earlier stop does not end this run.
  control.stopAll = 0;
  int trimmed = 0;
  for (int clip : listed) {
    if (!state.clips || clip < 0 || clip >= state.clips->lineCount() ||
        !state.clips->IsLinePresent(clip))
      continue;
    // Selecting loads the clip's video kind. Non-AVI clips, and with u_trimmagON those whose mag
    // is below u_trimmag, are passed over without a message.
    SelectClip(state, clip, true);
    if (state.clipVideo.videoKind != 'a') continue;
    if (state.settings.u_trimmagON &&
        state.clips->GetFloat(clip, ClipCol::mag) < state.settings.u_trimmag)
      continue;
    if (TrimCurrentClip(state, replay) == TrimOutcome::Trimmed) ++trimmed;
    if (control.stopAll) break;
  }
  // The directories are re-read after the loop, also after a stop.
  ReadDirectories(state);
  return trimmed;
}

}  // namespace kv2
