// Drains the user-interface thread's message queue from the Qt event loop.
// Every post schedules one queued drain on the GUI thread, so the messages of
// the replay thread and of workers (1305, 1306, 1345, 1035 ...) are dispatched
// by the main loop and by the nested loop of every modal dialog alike.
#pragma once

#include <QObject>
#include <atomic>

#include "platform/message_queue.h"

namespace kv2 {

class MessagePump {
 public:
  // Must be created on the GUI thread, after the QApplication.
  explicit MessagePump(MessageQueue& queue = mainThreadQueue());
  ~MessagePump();
  MessagePump(const MessagePump&) = delete;
  MessagePump& operator=(const MessagePump&) = delete;

  // Dispatches every queued message now; returns the count.
  int drain();

 private:
  void schedule();

  MessageQueue& queue_;
  QObject context_;  // lives on the GUI thread; queued drains are delivered to it
  std::atomic<bool> scheduled_{false};
};

}  // namespace kv2
