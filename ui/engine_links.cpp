/*
 * Replaces the global clip hooks for as long as an EngineLinks exists: the title hook in every
 * case, and the clip video and replay close hooks plus the replay message handlers only when the
 * app state has a replay thread. The destructor restores the hooks copied in the initializer.
 */
#include "ui/engine_links.h"

#include "core/app_state.h"
#include "video/replay_thread.h"

namespace kv2 {

EngineLinks::EngineLinks(AppState& state, QWidget* window)
    : saved_(clipHooks()), replay_(state.replayThread) {
  ClipHooks& hooks = clipHooks();
  QPointer<QWidget> titled(window);
  hooks.setWindowTitle = [titled](const std::string& title) {
    if (titled) titled->setWindowTitle(QString::fromUtf8(title.c_str()));
  };
  if (!replay_) return;
  replay_->installMessageHandlers();
  CReplayThread* replay = replay_;
  hooks.setClipVideo = [replay](AppState&, const ClipVideo& video) { replay->useClipVideo(video); };
  hooks.closeReplay = [replay](AppState&) {
    // The cache copy goes once the graph that read it is closed.
    if (replay->state() != ReplayState::Closed) replay->postAndWait(ReplayCommand::Close);
    replay->dropCacheCopy();
  };
}

EngineLinks::~EngineLinks() {
  clipHooks() = saved_;
  if (replay_) replay_->removeMessageHandlers();
}

}  // namespace kv2
