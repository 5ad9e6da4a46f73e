// Per-thread message queues carrying (number, wParam, lParam), in place of
// posted thread and window messages. The main thread's queue is drained by the
// Qt event loop in kv2 and by a plain loop in kv2cli and the tests.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

namespace kv2 {

struct Message {
  uint32_t number = 0;
  uintptr_t wParam = 0;
  intptr_t lParam = 0;
};

class MessageQueue {
 public:
  // Thread-safe; wakes a waiting taker and calls the wake callback (if any).
  void post(const Message& message);
  void post(uint32_t number, uintptr_t wParam = 0, intptr_t lParam = 0) {
    post(Message{number, wParam, lParam});
  }
  // Non-blocking take; false when the queue is empty.
  bool tryTake(Message& out);
  // Blocks until a message arrives or the timeout passes; false on timeout.
  bool takeFor(Message& out, std::chrono::milliseconds timeout);
  // Blocks until a message arrives or the deadline passes (never with
  // time_point::max()); false at the deadline.
  bool takeUntil(Message& out, std::chrono::steady_clock::time_point deadline);
  // Blocks until a message arrives.
  Message take();
  // Drops every queued message.
  void clear();
  size_t size() const;
  // Called (from the posting thread) after every post; the Qt front end uses it
  // to schedule a drain on the GUI thread.
  void setWakeCallback(std::function<void()> wake);

 private:
  mutable std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Message> messages_;
  std::function<void()> wake_;
};

// The user-interface thread's queue (window messages 1305, 1306, 1345, 1035 ...).
MessageQueue& mainThreadQueue();

// Handlers for messages arriving on the main thread, one per message number.
using MessageHandler = std::function<void(const Message&)>;
void setMessageHandler(uint32_t number, MessageHandler handler);
void clearMessageHandler(uint32_t number);
// Removes every handler (a fresh engine object starts without any).
void clearMessageHandlers();
// Calls the handler registered for the message; false when there is none.
bool dispatchMessage(const Message& message);
// Dispatches every queued main-thread message without waiting; returns the count.
int drainMainThreadQueue();

// Runs a nested loop on the main thread, dispatching messages until done()
// answers true or the deadline passes; returns done(). done() is asked
// before the first wait and after each message, so what it looks at must
// change only through the messages: the loop sleeps until the next one. A
// modal dialog in the headless front end is exactly this loop.
bool runNestedLoop(const std::function<bool()>& done,
                   std::chrono::steady_clock::time_point deadline =
                       std::chrono::steady_clock::time_point::max());

}  // namespace kv2
