/*
 * Ties the replay thread to the command's lifetime: construction installs its message handlers and
 * sends each selected clip's video to it, and destruction removes the handlers and resets the clip
 * hooks.
 */
#include "app/cli/clip_replay.h"

#include "core/app_state.h"
#include "core/clip_hooks.h"
#include "video/replay_thread.h"

namespace kv2::cli {

ClipReplay::ClipReplay(AppState& state) : state_(state) {
  if (!state_.replayThread) return;
  CReplayThread& replay = *state_.replayThread;
  replay.installMessageHandlers();
  clipHooks().setClipVideo = [&replay](AppState&, const ClipVideo& video) {
    replay.useClipVideo(video);
  };
}

ClipReplay::~ClipReplay() {
  if (!state_.replayThread) return;
  state_.replayThread->removeMessageHandlers();
  resetClipHooks();
}

}  // namespace kv2::cli
