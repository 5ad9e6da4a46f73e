// The engine object: a fresh one comes wired, and resetting it puts back
// every slot a front end or test replaced.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <typeinfo>
#include <utility>

#include "core/app_state.h"
#include "core/storage/cell_table.h"
#include "core/storage/table_schemas.h"
#include "platform/message_ids.h"
#include "platform/message_queue.h"
#include "platform/ui_hooks.h"

namespace kv2::test {
namespace {

struct ReplacedSlot {
  const char* name;
  // Replaces the slot with a test's own function.
  std::function<void(AppState&)> replace;
  // What the slot holds now.
  std::function<const std::type_info&(AppState&)> held;
};

const ReplacedSlot kSlots[] = {
    {"clip hooks", [](AppState& s) { s.clipHooks.setWindowTitle = [](const std::string&) {}; },
     [](AppState& s) -> const std::type_info& { return s.clipHooks.setWindowTitle.target_type(); }},
    {"start-up hooks", [](AppState& s) { s.startupHooks.buildSolarMonthTable = [](AppState&) {}; },
     [](AppState& s) -> const std::type_info& {
       return s.startupHooks.buildSolarMonthTable.target_type();
     }},
    {"analysis driver", [](AppState& s) { s.driver.clipSummary = [](AppState&, int) {}; },
     [](AppState& s) -> const std::type_info& { return s.driver.clipSummary.target_type(); }},
    {"re-class slots",
     [](AppState& s) { s.reclass.saveRecord = [](AnalysisLayerState&) { return 0; }; },
     [](AppState& s) -> const std::type_info& { return s.reclass.saveRecord.target_type(); }},
    {"peak hold", [](AppState& s) { s.peakHold.reloadClip = [](VideoLayerState&, int) {}; },
     [](AppState& s) -> const std::type_info& { return s.peakHold.reloadClip.target_type(); }},
};

TEST(EngineObject, ResetPutsBackEverySlot) {
  for (const ReplacedSlot& slot : kSlots) {
    SCOPED_TRACE(slot.name);
    resetAppState();
    const std::type_info& engines = slot.held(appState());
    EXPECT_NE(engines, typeid(void)) << "a fresh engine object leaves the slot empty";
    slot.replace(appState());
    const std::type_info& replaced = slot.held(appState());
    ASSERT_NE(replaced, engines);
    resetAppState();
    EXPECT_EQ(slot.held(appState()), engines) << "the replaced slot outlived the reset";
  }
  resetAppState();
}

TEST(EngineObject, FreshObjectHasTheLowerLayersWiredToTheApplication) {
  resetAppState();
  AppState& state = appState();
  // Re-classing saves through the application's analysis record and loads
  // clips through its selection; the peak-hold image reloads its clip.
  EXPECT_TRUE(state.reclass.loadClip);
  EXPECT_TRUE(state.reclass.clipSummary);
  EXPECT_TRUE(state.reclass.saveRecord);
  EXPECT_TRUE(state.peakHold.reloadClip);
  // Re-classing happens outside a run: its summary comes from the clip's
  // objects (the brightest one), not from the driver's end-of-run slot.
  int summaries = 0;
  state.driver.clipSummary = [&summaries](AppState&, int) { ++summaries; };
  state.clips = CreateTable(clipSchema);
  state.objects = CreateTable(objectSchema);
  const int clip = state.clips->AppendLine();
  int previous = -1;
  for (const auto& [cls, mag] : {std::pair{"spo", 2.0f}, std::pair{"_plane", -1.0f}}) {
    const int object = state.objects->AppendLine();
    state.objects->SetText(object, ObjCol::class_, cls);
    state.objects->SetFloat(object, ObjCol::mag, mag);
    state.objects->SetInt(object, ObjCol::olinenext, -1);
    if (previous < 0)
      state.clips->SetInt(clip, ClipCol::oline, object);
    else
      state.objects->SetInt(previous, ObjCol::olinenext, object);
    previous = object;
  }
  state.reclass.clipSummary(state, clip);
  EXPECT_EQ(summaries, 0);
  EXPECT_STREQ(state.clips->GetTextOrEmpty(clip, ClipCol::class_), "_plane");
  resetAppState();
}

// A run of the old object may have left messages, handlers that point into
// it and raised stop flags; none of them may reach the next object.
TEST(EngineObject, ResetLeavesNoMessageHandlerOrStopFlagBehind) {
  resetAppState();
  int handled = 0;
  setMessageHandler(WM_FRAMES_ENDED, [&handled](const Message&) { ++handled; });
  mainThreadQueue().post(WM_FRAMES_ENDED);
  runControl().stopAll = 1;
  runControl().stopRequested = 1;
  runControl().progressOpen = 1;
  resetAppState();
  EXPECT_EQ(mainThreadQueue().size(), 0u);
  EXPECT_FALSE(dispatchMessage(Message{WM_FRAMES_ENDED, 0, 0}));
  EXPECT_EQ(handled, 0);
  EXPECT_EQ(runControl().stopAll, 0);
  EXPECT_EQ(runControl().stopRequested, 0);
  EXPECT_EQ(runControl().progressOpen, 0);
}

}  // namespace
}  // namespace kv2::test
