#include "platform/message_queue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "platform/headless/headless_ui.h"
#include "platform/message_ids.h"
#include "platform/ui_hooks.h"

namespace kv2 {
namespace {

TEST(MessageQueue, MessagesFromAnotherThreadArriveInOrder) {
  MessageQueue queue;
  std::thread producer([&] {
    for (uintptr_t i = 0; i < 1000; ++i) queue.post(WM_FRAME_READY, i, -static_cast<intptr_t>(i));
  });
  for (uintptr_t i = 0; i < 1000; ++i) {
    Message m = queue.take();
    ASSERT_EQ(m.number, WM_FRAME_READY);
    ASSERT_EQ(m.wParam, i);
    ASSERT_EQ(m.lParam, -static_cast<intptr_t>(i));
  }
  producer.join();
  Message none;
  EXPECT_FALSE(queue.takeFor(none, std::chrono::milliseconds(1)));
}

TEST(MessageQueue, NestedLoopDispatchesUntilDone) {
  mainThreadQueue().clear();
  std::vector<uintptr_t> seen;
  bool closed = false;
  setMessageHandler(WM_FRAME_READY, [&](const Message& m) { seen.push_back(m.wParam); });
  setMessageHandler(WM_CLOSE_PROGRESS, [&](const Message&) { closed = true; });
  std::thread producer([] {
    for (uintptr_t i = 0; i < 5; ++i) mainThreadQueue().post(WM_FRAME_READY, i);
    mainThreadQueue().post(WM_CLOSE_PROGRESS);
  });
  runNestedLoop([&] { return closed; });
  producer.join();
  EXPECT_EQ(seen, (std::vector<uintptr_t>{0, 1, 2, 3, 4}));
  clearMessageHandler(WM_FRAME_READY);
  clearMessageHandler(WM_CLOSE_PROGRESS);
  EXPECT_FALSE(dispatchMessage(Message{WM_FRAME_READY, 0, 0}));
}

TEST(MessageQueue, NestedLoopEndsAtItsDeadlineWithoutAMessage) {
  mainThreadQueue().clear();
  const auto soon = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
  EXPECT_FALSE(runNestedLoop([] { return false; }, soon));
  EXPECT_GE(std::chrono::steady_clock::now(), soon);
  EXPECT_TRUE(runNestedLoop([] { return true; }, soon));  // done before any wait
}

TEST(HeadlessUi, ProgressDialogClosesByMessageOrAtItsTimeLimit) {
  HeadlessUi ui;
  ui.setShowProgress(false);
  mainThreadQueue().clear();
  runControl().stopRequested = 0;
  ProgressDialogSpec limited;
  limited.autoCloseMs = 20;
  ui.runProgressDialog(limited);  // nothing closes it but the limit
  EXPECT_EQ(runControl().progressOpen, 0);
  EXPECT_EQ(runControl().stopRequested, 1);

  // Without a limit it waits for the close message, however late it comes.
  std::thread closer([] { mainThreadQueue().post(WM_CLOSE_PROGRESS); });
  ui.runProgressDialog(ProgressDialogSpec{});
  closer.join();
  EXPECT_EQ(runControl().progressOpen, 0);
  EXPECT_EQ(runControl().timedOut, 0);
  runControl().stopRequested = 0;
}

// The limit counts from the last progress: work that moves on in every
// period keeps the dialog open, a period without progress closes it.
TEST(HeadlessUi, ProgressDialogTimeLimitFollowsTheProgress) {
  HeadlessUi ui;
  ui.setShowProgress(false);
  mainThreadQueue().clear();
  runControl().stopRequested = 0;
  int probes = 0;
  ProgressDialogSpec spec;
  spec.autoCloseMs = 2;
  // Moves on for the first four looks, then stands still.
  spec.progress = [&probes] {
    ++probes;
    return static_cast<long long>(probes < 5 ? probes : 5);
  };
  ui.runProgressDialog(spec);
  EXPECT_EQ(probes, 6);  // the first look, four that saw progress, one that saw none
  EXPECT_EQ(runControl().timedOut, 1);
  EXPECT_EQ(runControl().stopRequested, 1);
  runControl().stopRequested = 0;
}

}  // namespace
}  // namespace kv2
