// Messages posted by other threads reach their handlers on the GUI thread
// through the Qt event loop, in the order they were posted.
#include "platform/qt/message_pump.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QThread>
#include <QTimer>
#include <thread>
#include <vector>

#include "platform/message_queue.h"
#include "tests/gui/qt_app.h"

namespace kv2 {
namespace {

// Message number used only by these tests; TearDown removes its handler so no later test receives
// these messages through a handler that captured a finished test's locals.
constexpr uint32_t kTestMessage = 9101;

class MessagePumpTest : public ::testing::Test {
 protected:
  // Emptying the main thread's queue first keeps messages left over from an earlier test from
  // reaching this test's handler.
  void SetUp() override { mainThreadQueue().clear(); }
  void TearDown() override { clearMessageHandler(kTestMessage); }
};

TEST_F(MessagePumpTest, DispatchesOnTheGuiThreadInOrder) {
  MessagePump pump;
  std::vector<intptr_t> seen;
  bool onGuiThread = true;
  // The flag stays true only if every call ran on the application's thread, and each lParam is
  // appended so the order of delivery can be compared with the order of posting.
  setMessageHandler(kTestMessage, [&](const Message& message) {
    onGuiThread = onGuiThread && QThread::currentThread() == qApp->thread();
    seen.push_back(message.lParam);
  });
  std::thread poster([] {
    for (int i = 0; i < 100; ++i) mainThreadQueue().post(kTestMessage, 0, i);
  });
  // Joining first queues all 100 messages before any is pumped, so the loop must deliver them in
  // order as lParam 0, 1, ... 99.
  poster.join();
  ASSERT_TRUE(test::processEventsUntil([&] { return seen.size() == 100; }));
  EXPECT_TRUE(onGuiThread);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(seen[i], i);
}

TEST_F(MessagePumpTest, ModalDialogLoopKeepsDispatching) {
  MessagePump pump;
  QDialog dialog;
  int count = 0;
  setMessageHandler(kTestMessage, [&](const Message&) {
    if (++count == 3) dialog.accept();
  });
  std::thread poster;
  // The zero timer starts the poster only once exec has entered the dialog's own loop; the third
  // message accepts the dialog and ends exec, so the test hangs if a nested loop stops
  // dispatching.
  QTimer::singleShot(0, [&] {
    poster = std::thread([] {
      for (int i = 0; i < 3; ++i) mainThreadQueue().post(kTestMessage);
    });
  });
  dialog.exec();
  poster.join();
  EXPECT_EQ(count, 3);
}

TEST_F(MessagePumpTest, MessagesPostedBeforeThePumpAreDelivered) {
  int count = 0;
  setMessageHandler(kTestMessage, [&](const Message&) { ++count; });
  mainThreadQueue().post(kTestMessage);
  // The message is already queued when the pump is built, so the pump must pick up messages that
  // are waiting when it starts.
  MessagePump pump;
  ASSERT_TRUE(test::processEventsUntil([&] { return count == 1; }));
}

}  // namespace
}  // namespace kv2
