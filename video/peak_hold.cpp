/*
 * Builds a peak-hold still image. While the replay thread steps through the current clip one frame
 * at a time, sampled frames are merged into a buffer that keeps the maximum of each byte, and the
 * result is written as a 24-bit BMP. peakHoldButton asks for a target and calls runPeakHold, which
 * opens the progress dialog after beginPeakHold has installed a frame consumer. Each frame calls
 * peakHoldFrame, which merges it and requests the next step; finishPeakHold stops replay and
 * writes the file. The replay thread's callbacks share PeakHold, and endPosted keeps
 * WM_CLOSE_PROGRESS to one post per run.
 */
#include "video/peak_hold.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdio>

#include "astro/calibration/bmp_file.h"
#include "core/storage/cell_table.h"
#include "core/storage/clip_files.h"
#include "core/storage/messages.h"
#include "core/storage/table_schemas.h"
#include "platform/message_ids.h"
#include "platform/message_queue.h"
#include "platform/ui_hooks.h"
#include "video/replay_thread.h"
#include "video/video_layer_state.h"

namespace kv2 {

namespace {

constexpr size_t kMaxTargetLength = 1024;
constexpr int kMediaLength = 8;

// The text is kept in hold even when no callback is installed.
void setButton(PeakHold& hold, const char* text) {
  hold.buttonText = text;
  if (hold.setButtonText) hold.setButtonText(text);
}

bool fileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// The clip's file-presence flag and media mark of its P image.
void markPeakImage(CKTABLE& clips, int clip) {
  // The media text is padded with spaces to kMediaLength, so markMedia gets at least that many
  // bytes to mark.
  clips.SetUnsigned(clip, ClipCol::MT, clips.GetUnsigned(clip, ClipCol::MT) | kFlagPeakBmp);
  std::string media = clips.GetTextOrEmpty(clip, ClipCol::media);
  media.resize(kMediaLength, ' ');
  markMedia(ClipFileKind::PeakBmp, media.data());
  clips.SetText(clip, ClipCol::media, media.c_str());
}

// The clip's directory (without a closing slash) and "<clip name>P.BMP".
void proposedParts(const VideoLayerState& state, std::string* dir, std::string* name) {
  dir->clear();
  name->clear();
  // Both parts stay empty without a current clip, so proposedPeakHoldPath returns empty text too.
  if (state.currentClip < 0 || !state.clips || !state.clips->IsLinePresent(state.currentClip))
    return;
  CKTABLE& clips = *state.clips;
  *dir = clips.GetTextOrEmpty(state.currentClip, ClipCol::directory);
  while (dir->size() > 1 && dir->back() == '/') dir->pop_back();
  *name = std::string(clips.GetTextOrEmpty(state.currentClip, ClipCol::clip_name)) + "P.BMP";
}

}  // namespace

std::string proposedPeakHoldPath(const VideoLayerState& state) {
  std::string dir, name;
  proposedParts(state, &dir, &name);
  // Without a directory the bare name is returned.
  if (name.empty() || dir.empty()) return name;
  return dir + "/" + name;
}

// Returns 1 and sets *target only when a path was chosen, fits within kMaxTargetLength, and is
// either new or the user agreed to overwrite it. A cancelled dialog returns 0 with no message.
int choosePeakHoldTarget(const VideoLayerState& state, std::string* target) {
  FileChoice choice;
  choice.title = "New peak hold still image";
  proposedParts(state, &choice.directory, &choice.proposedName);
  choice.filter = "*.bmp";
  const std::string chosen = uiHooks().chooseSaveFile(choice);
  if (chosen.empty()) return 0;
  if (chosen.size() > kMaxTargetLength) {
    ShowMessage("Cannot write %s", chosen.c_str());
    return 0;
  }
  if (fileExists(chosen) && uiHooks().ask("file already exists overwrite?", true) != Answer::Yes)
    return 0;
  *target = chosen;
  return 1;
}

// frame must hold width * height * 3 bytes. A change of size restarts the peak from black. Each
// byte is kept independently: a held 10 with an incoming 40 becomes 40, and a held 200 with an
// incoming 90 stays 200.
void mergePeakFrame(PeakHold& hold, const uint8_t* frame, int width, int height) {
  if (!frame || width <= 0 || height <= 0) return;
  const size_t bytes = static_cast<size_t>(width) * height * 3;
  if (width != hold.width || height != hold.height || hold.peak.size() != bytes) {
    hold.width = width;
    hold.height = height;
    hold.peak.assign(bytes, 0);
  }
  uint8_t* peak = hold.peak.data();
  for (size_t i = 0; i < bytes; ++i) peak[i] = std::max(peak[i], frame[i]);
}

// Returns 0 while a hold is running, or when there is no clip, no video or no video path. The peak
// starts black at the configured size, and mergePeakFrame adopts the real frame size. ownPImage
// records whether the target is the clip's proposed P image, which later decides whether the clip
// table is updated.
int beginPeakHold(VideoLayerState& state, CReplayThread& replay, PeakHold& hold,
                  const std::string& target) {
  if (hold.running || state.currentClip < 0 || !state.clips || replay.controlBlock.videoKind == 0 ||
      replay.clipVideoPath.empty())
    return 0;
  hold.target = target;
  hold.ownPImage = target == proposedPeakHoldPath(state);
  hold.frameCount = 0;
  hold.width = state.settings.cx;
  hold.height = state.settings.cy;
  hold.peak.assign(static_cast<size_t>(std::max(hold.width, 0)) * std::max(hold.height, 0) * 3, 0);
  hold.endPosted = false;
  hold.running = true;

  FrameConsumer consumer;
  // The lambdas capture state, replay and hold by reference, so all three must outlive the
  // consumer, which finishPeakHold clears.
  consumer.onFrame = [&state, &replay, &hold] { peakHoldFrame(state, replay, hold); };
  // On the replay thread: the main thread finishes once the dialog closes.
  consumer.onFramesEnded = [&hold] {
    if (hold.dialogOpen && !hold.endPosted.exchange(true))
      mainThreadQueue().post(WM_CLOSE_PROGRESS);
  };
  replay.setFrameConsumer(std::move(consumer));
  replay.consumerFrame = 0;
  const int frames = state.clips->GetInt(state.currentClip, ClipCol::frames);
  // A frame count of 0 or less in the clip table leaves the last frame unbounded.
  replay.consumerLastFrame = frames > 0 ? frames : INT_MAX;
  replay.currentClip = state.currentClip;
  setButton(hold, kFinishPeakText);
  replay.replayPath = replay.clipVideoPath;
  // Only one step is requested here; each peakHoldFrame then requests the next one.
  replay.post(ReplayCommand::NextFrameAlt);
  return 1;
}

void peakHoldFrame(VideoLayerState& state, CReplayThread& replay, PeakHold& hold) {
  if (!hold.running) return;
  const RunControl& control = runControl();
  if (replay.clipDuration() > 0 && replay.currentPosition() >= replay.clipDuration()) {
    // The clip's end: make sure stepping ends even when this frame came
    // after the replay thread's last step.
    if (!control.stopRequested && !hold.endPosted) {
      replay.consumerLastFrame = -1;
      replay.post(ReplayCommand::NextFrameAlt);
    }
    return;
  }
  hold.frameCount += 1;
  // peakf sets the sampling: with peakf = 3, frames 3, 6 and 9 are merged, while every frame is
  // counted. A value of 0 or less counts as 1.
  const int every = std::max(1, state.settings.peakf);
  if (hold.frameCount % every == 0) {
    const ReplayControlBlock& block = replay.controlBlock;
    mergePeakFrame(hold, block.snapshot, block.width, block.height);
  }
  replay.replayPath = replay.clipVideoPath;
  replay.post(ReplayCommand::NextFrameAlt);
  if (hold.dialogOpen && !control.stopRequested) {
    char text[64];
    std::snprintf(text, sizeof text, "frame =%d ", hold.frameCount);
    uiHooks().setProgressText(2, text);
  }
}

// Returns 1 only when the BMP was written. A second call after running is cleared returns 0 at
// once.
int finishPeakHold(VideoLayerState& state, CReplayThread& replay, PeakHold& hold) {
  if (!hold.running) return 0;
  hold.running = false;
  replay.clearFrameConsumer();
  replay.postAndWait(ReplayCommand::Close);
  replay.setState(ReplayState::Closed);
  setButton(hold, kMakePeakText);
  if (hold.dialogOpen && !hold.endPosted.exchange(true)) mainThreadQueue().post(WM_CLOSE_PROGRESS);

  // A clip none of whose frames could be read leaves any earlier image as
  // it is rather than replacing it with a black one.
  if (hold.frameCount == 0) {
    ShowMessage("Cannot make %s: no frame of the video could be read", hold.target.c_str());
    return 0;
  }
  if (!WriteBmp24(hold.peak.data(), hold.target, hold.width, hold.height)) return 0;
  const int clip = state.currentClip;
  // Only the clip's own P image updates the clip table, refreshes the page and reloads the clip; a
  // file saved anywhere else is only written.
  if (hold.ownPImage && clip >= 0 && state.clips && state.clips->IsLinePresent(clip)) {
    markPeakImage(*state.clips, clip);
    uiHooks().refreshPage(PageId::Main);
    if (hold.reloadClip) hold.reloadClip(state, clip);
  }
  return 1;
}

// stopRequested is cleared before stepping starts and set once control returns from
// runProgressDialog, that is, after the dialog has closed.
int runPeakHold(VideoLayerState& state, CReplayThread& replay, PeakHold& hold,
                const std::string& target) {
  RunControl& control = runControl();
  control.stopRequested = 0;
  // Open before the first step: frames that end at once must close it.
  hold.dialogOpen = true;
  if (!beginPeakHold(state, replay, hold, target)) {
    hold.dialogOpen = false;
    return 0;
  }
  ProgressDialogSpec spec;
  spec.line1 = "Make P bmp running";
  spec.line2 = replay.clipVideoPath;
  uiHooks().runProgressDialog(spec);
  hold.dialogOpen = false;
  control.stopRequested = 1;  // ends stepping at the next step
  const int written = finishPeakHold(state, replay, hold);
  drainMainThreadQueue();  // frames that were still on their way
  return written;
}

// While a hold runs with its dialog up, this only asks the dialog to close, and runPeakHold then
// finishes the hold. A hold running without a dialog is finished directly. Otherwise replay is
// closed, a target is chosen and a new hold runs.
int peakHoldButton(VideoLayerState& state, CReplayThread& replay, PeakHold& hold) {
  if (hold.running) {
    if (hold.dialogOpen) {
      if (!hold.endPosted.exchange(true)) mainThreadQueue().post(WM_CLOSE_PROGRESS);
      return 0;
    }
    return finishPeakHold(state, replay, hold);
  }
  if (state.currentClip < 0 || replay.controlBlock.videoKind == 0) return 0;
  replay.postAndWait(ReplayCommand::Close);
  std::string target;
  if (!choosePeakHoldTarget(state, &target)) return 0;
  return runPeakHold(state, replay, hold, target);
}

}  // namespace kv2
