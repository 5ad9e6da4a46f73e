// What the main window connects of the engine while it is open: the replay
// thread's window messages (graph events, frames), the replay paths and the
// window title of a loaded clip, and the closing of an open replay when
// another clip is loaded. Everything is put back when the links go.
#pragma once

#include <QPointer>
#include <QWidget>

#include "core/app_state.h"
#include "core/clip_hooks.h"

namespace kv2 {

struct AppState;
class CReplayThread;

class EngineLinks {
 public:
  // window: whose title shows the loaded clip.
  EngineLinks(AppState& state, QWidget* window);
  ~EngineLinks();
  EngineLinks(const EngineLinks&) = delete;
  EngineLinks& operator=(const EngineLinks&) = delete;

 private:
  ClipHooks saved_;
  CReplayThread* replay_;
};

}  // namespace kv2
