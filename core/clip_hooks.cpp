#include "core/clip_hooks.h"

namespace kv2 {

namespace {

ClipHooks defaultClipHooks() {
  ClipHooks hooks;
  hooks.setClipTime = [](AppState&, const ClipTime&) {};
  hooks.updateClipTime = [](AppState&) {};
  hooks.rebuildLensTables = [](AppState&) {};
  hooks.discardClipWork = [](AppState&) {};
  hooks.closeReplay = [](AppState&) {};
  hooks.loadStillImage = [](AppState&, const std::string&) { return 0; };
  hooks.loadMaskLayer = [](AppState&, int) {};
  hooks.readClickLog = [](AppState&, const std::string&) {};
  hooks.setClipVideo = [](AppState&, const ClipVideo&) {};
  hooks.setWindowTitle = [](const std::string&) {};
  hooks.selectObject = [](AppState&, int) {};
  hooks.writeEcsv = [](AppState&, int) {};
  return hooks;
}

}  // namespace

ClipHooks& clipHooks() {
  static ClipHooks hooks = defaultClipHooks();
  return hooks;
}

void resetClipHooks() { clipHooks() = defaultClipHooks(); }

}  // namespace kv2
