#include "core/app_state.h"

#include "core/engine_slots.h"
#include "core/storage/cell_table.h"
#include "core/storage/string_pool.h"
#include "platform/message_queue.h"
#include "platform/ui_hooks.h"
#include "video/replay_thread.h"

namespace kv2 {

namespace {
std::unique_ptr<AppState>& stateSlot() {
  static std::unique_ptr<AppState> state = std::make_unique<AppState>();
  return state;
}
}  // namespace

AppState::AppState() { wireLayerSlots(*this); }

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
  // What the old object left on the main thread's queue, the handlers that
  // point into it and the stop flags of its runs do not reach the new one.
  mainThreadQueue().clear();
  clearMessageHandlers();
  runControl().stopAll = 0;
  runControl().stopRequested = 0;
  runControl().progressOpen = 0;
  stateSlot() = std::make_unique<AppState>();
}

}  // namespace kv2
