/*
 * Makes a clip line current and loads everything that follows from it. SelectClip resets the
 * per-clip work and applies the clip record's profile. It then sets the clip time, rereads the
 * per-frame paths and marks the clip's object chain shown. Finally it hands the still image, mask
 * layer, click log and video to the front end's hooks. A line out of range or absent becomes -1,
 * which clears all of these, and only -1 sets a fixed default clip time. LoadClip sends a pick of
 * a real line through the driver's selectClip slot when one is set.
 */
#include "core/clip_select.h"

#include <filesystem>

#include "astro/calibration/clip_still.h"
#include "astro/calibration/photometric_fit.h"
#include "astro/calibration/profile_file.h"
#include "astro/clip_time.h"
#include "astro/lens_model.h"
#include "core/analysis_record.h"
#include "core/app_state.h"
#include "core/clip_hooks.h"
#include "core/storage/cell_table.h"
#include "core/storage/clip_files.h"
#include "core/storage/messages.h"
#include "core/storage/path_join.h"
#include "core/storage/table_schemas.h"
#include "platform/ui_hooks.h"

namespace kv2 {

namespace {

// Marks the clip's objects shown and makes the first of them current.
void showClipObjects(AppState& state, int clip) {
  CKTABLE& objects = *state.objects;
  CKTABLE& clips = *state.clips;
  for (int line = 0; line < objects.lineCount(); ++line) {
    // Every object is hidden first, so afterwards only the chain of this clip is shown.
    if (objects.IsLinePresent(line)) objects.SetInt(line, ObjCol::disp, 0);
  }
  // Each object of the chain takes the clip's disp value as its sel.
  const uint32_t sel = clips.GetUnsigned(clip, ClipCol::disp);
  int first = -1;
  int line = clips.GetInt(clip, ClipCol::oline);
  // The chain runs through olinenext from the clip's oline. A link outside the table or to an
  // absent line ends it, and the step cap stops a looping chain after at most lineCount+1 visits.
  for (int steps = 0; line >= 0 && steps <= objects.lineCount(); ++steps) {
    if (line >= objects.lineCount() || !objects.IsLinePresent(line)) break;
    if (first < 0) first = line;
    objects.SetInt(line, ObjCol::disp, 1);
    objects.SetUnsigned(line, ObjCol::sel, sel);
    line = objects.GetInt(line, ObjCol::olinenext);
  }
  // first stays -1 for a clip without objects, so then no object becomes current.
  state.currentObject = first;
  clipHooks().selectObject(state, first);
}

ClipTime clipTimeOf(CKTABLE& clips, int line) {
  ClipTime t;
  t.year = clips.GetInt(line, ClipCol::y);
  t.month = clips.GetInt(line, ClipCol::mo);
  t.day = clips.GetInt(line, ClipCol::d);
  t.hour = clips.GetInt(line, ClipCol::h);
  t.minute = clips.GetInt(line, ClipCol::m);
  t.second = clips.GetFloat(line, ClipCol::s);
  t.offset = clips.GetInt(line, ClipCol::tz);
  return t;
}

}  // namespace

void SelectClip(AppState& state, int line, bool reload) {
  ClipHooks& hooks = clipHooks();
  CKTABLE& clips = *state.clips;
  // Only lines past the end or absent become -1. A negative line such as -2 is kept, so the else
  // branch can tell unloading apart from no clip.
  if (line >= clips.lineCount() || (line >= 0 && !clips.IsLinePresent(line))) line = -1;
  state.currentClip = line < 0 ? -1 : line;
  // Per-clip work and any analysis range override are dropped before anything of the new clip is
  // loaded.
  hooks.discardClipWork(state);
  state.analysisStartOverride = -1;
  state.analysisEndOverride = -1;
  hooks.closeReplay(state);

  if (line >= 0) {
    const std::string dir = clips.GetTextOrEmpty(line, ClipCol::directory);
    const std::string base = clips.GetTextOrEmpty(line, ClipCol::clip_name);
    hooks.setWindowTitle("KorvaneV2 " + joinPath(dir, base));
    // The frame size before the profile is applied, kept to detect a change of size.
    const int cx = state.settings.cx;
    const int cy = state.settings.cy;
    // Only when the record's profile is taken over: frame images are resized if cx or cy changed,
    // and the radial lens table is rebuilt for the width (failure is fatal). deriveLine then runs.
    if (profileFromRecord(state.settings, clips, line)) {
      if (state.settings.cx != cx || state.settings.cy != cy) sizeFrameImages(state);
      if (!buildRadialTable(state.settings.profile, state.settings.cx, &state.astro.lens.radial))
        FatalError("%s", kRadialTableTooSmall);
      deriveLine(state);
    }
    hooks.setClipTime(state, clipTimeOf(clips, line));
    state.currentProfileName = clips.GetTextOrEmpty(line, ClipCol::profile);
    if (reload) ReadFramePaths(state);
    showClipObjects(state, line);

    hooks.loadStillImage(state, line);
    hooks.loadMaskLayer(state, line);
    hooks.readClickLog(state, joinPath(dir, base + "_clicks.csv"));

    ClipVideo video;
    video.directory = dir;
    // The MT flags choose the video: AVI first, then WMV, then the other extensions in list order.
    // Of these the first file that exists wins, and only AVI gets kind 'a'.
    const uint32_t flags = clips.GetUnsigned(line, ClipCol::MT);
    if (flags & kFlagAvi) {
      video.videoPath = existingClipFilePath(state, line, ".avi");
      video.videoKind = 'a';
    } else if (flags & kFlagWmv) {
      video.videoPath = existingClipFilePath(state, line, ".wmv");
      video.videoKind = 'w';
    } else if (flags & kFlagOtherVideo) {
      // Any other container plays as the WMV path does: not as an AVI.
      for (const char* ext : kOtherVideoExtensions) {
        const std::string path = existingClipFilePath(state, line, std::string(".") + ext);
        std::error_code error;
        if (!std::filesystem::exists(path, error)) continue;
        video.videoPath = path;
        video.videoKind = 'w';
        break;
      }
    }
    state.clipVideo = video;
    hooks.setClipVideo(state, video);
  } else {
    hooks.setWindowTitle("KorvaneV2");
    hooks.loadStillImage(state, -1);
    hooks.loadMaskLayer(state, -1);
    hooks.readClickLog(state, std::string());
    state.clipVideo = ClipVideo{};
    hooks.setClipVideo(state, state.clipVideo);
    state.framePaths.clear();
    state.currentObject = -1;
    hooks.selectObject(state, -1);
    // Only the no-clip case sets the default time; -2 leaves the clip time as it was.
    if (line == -1) {
      ClipTime t;
      t.year = 2007;
      t.month = 1;
      t.day = 1;
      t.offset = 32400;
      hooks.setClipTime(state, t);
    }
  }
  uiHooks().refreshPage(PageId::All);
}

// Negative lines never reach the driver slot, so unloading always goes through SelectClip with
// reload.
void LoadClip(AppState& state, int line) {
  if (line >= 0 && state.driver.selectClip)
    state.driver.selectClip(state, line);
  else
    SelectClip(state, line, true);
}

}  // namespace kv2
