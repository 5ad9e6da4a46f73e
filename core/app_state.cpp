#include "core/app_state.h"

#include "core/cell_table.h"
#include "core/string_pool.h"
#include "platform/ui_hooks.h"
#include "video/replay_thread.h"

namespace kv2 {

namespace {
std::unique_ptr<AppState>& stateSlot() {
  static std::unique_ptr<AppState> state = std::make_unique<AppState>();
  return state;
}
}  // namespace

AppState& appState() { return *stateSlot(); }

void resetAppState() {
  AppState& old = appState();
  // The replay thread goes first: it may still be reading the state.
  delete old.replayThread;
  old.replayThread = nullptr;
  for (CKTABLE** table :
       {&old.eClasses, &old.clipDirs, &old.objects, &old.streams, &old.clips, &old.leapSeconds}) {
    if (*table) FreeTable(*table);
    *table = nullptr;
  }
  resetStringPool();
  runControl().stopAll = 0;
  runControl().stopRequested = 0;
  stateSlot() = std::make_unique<AppState>();
}

void sizeFrameImages(AppState& state) {
  int& width = state.settings.cx;
  int& height = state.settings.cy;
  if (width < 1 || width > kMaxFrameWidth || height < 1 || height > kMaxFrameHeight) {
    width = 640;
    height = 480;
  }
  const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 3;
  for (FrameImage& image : state.frames) {
    image.pixels.assign(bytes, 0);
    image.header = BitmapInfoHeader{};
    image.header.biWidth = width;
    image.header.biHeight = height;
  }
}

void seedRandom(Random32& random, int64_t seconds, int milliseconds) {
  random.state = static_cast<uint32_t>(seconds) * 1000u + static_cast<uint32_t>(milliseconds);
  for (int i = 0; i < 12; ++i) random.next();
}

}  // namespace kv2
