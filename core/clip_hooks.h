// What loading a clip, reading a profile and writing an analysis record ask
// of other subsystems: the clip time, the lens tables, the still image, the
// mask layer, the click log, the replay paths, the star links, the ECSV
// export and the window title. Each slot starts with the engine's own piece
// where there is one (clip time, lens tables, star links, still image, mask
// layer) and does nothing otherwise; a front end or subsystem installs its
// own.
#pragma once

#include <functional>
#include <string>

#include "core/storage/clip_video.h"

namespace kv2 {

struct AppState;
struct ClipTime;

struct ClipHooks {
  // The current clip time was set (clock values and offset); the owner
  // stores it and updates sidereal time and Julian Dates for p_lng.
  std::function<void(AppState&, const ClipTime&)> setClipTime;
  // Keep the clip time as it is but update it for a new station longitude.
  std::function<void(AppState&)> updateClipTime;
  // Discard the star links and fit points of the previous clip and cancel a
  // pending point-setting click.
  std::function<void(AppState&)> discardClipWork;
  // Close an open replay graph, show ">" on the play button, rewind, and
  // delete the replay cache copy of the previous clip.
  std::function<void(AppState&)> closeReplay;
  // The still image of clip line (the first it has of S.BMP, P.BMP, S.JPG,
  // P.JPG, .BMP, .JPG, C.BMP, N.BMP, M.BMP); line < 0 makes it black.
  std::function<void(AppState&, int clipLine)> loadStillImage;
  // The mask layer of clip line (N.BMP, else M.BMP converted, else derived
  // from the still image); line < 0 fills it with 0.
  std::function<void(AppState&, int clipLine)> loadMaskLayer;
  // The click records of the View page: emptied, then read from the log
  // when the path is not empty and the file exists.
  std::function<void(AppState&, const std::string& path)> readClickLog;
  // The replay paths of the selected clip.
  std::function<void(AppState&, const ClipVideo&)> setClipVideo;
  // The main window's title.
  std::function<void(const std::string&)> setWindowTitle;
  // The current object was chosen (-1 none): select it in the lists.
  std::function<void(AppState&, int objectLine)> selectObject;
  // AP.ecsv is set and the clip's analysis record was written.
  std::function<void(AppState&, int clipLine)> writeEcsv;
};

// The engine's own pieces; the slots without one do nothing.
ClipHooks defaultClipHooks();
// The slots of the engine object.
ClipHooks& clipHooks();
// Puts back the defaults of every slot.
void resetClipHooks();

}  // namespace kv2
