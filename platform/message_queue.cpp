/*
 * Implements the message queues: a mutex-guarded deque with a condition variable for blocking
 * takers and an optional wake callback for a front end that drains the queue itself, plus a single
 * process-wide main-thread queue. Handlers sit in one table keyed by message number;
 * dispatchMessage looks one up, and drainMainThreadQueue and runNestedLoop feed queued main-thread
 * messages to it.
 */
#include "platform/message_queue.h"

#include <map>

namespace kv2 {

void MessageQueue::post(const Message& message) {
  std::function<void()> wake;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    messages_.push_back(message);
    // The callback is copied under the lock and called after the lock is released, so it may post
    // or take without deadlocking on mutex_.
    wake = wake_;
  }
  ready_.notify_one();
  if (wake) wake();
}

bool MessageQueue::tryTake(Message& out) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (messages_.empty()) return false;
  out = messages_.front();
  messages_.pop_front();
  return true;
}

bool MessageQueue::takeFor(Message& out, std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!ready_.wait_for(lock, timeout, [this] { return !messages_.empty(); })) return false;
  out = messages_.front();
  messages_.pop_front();
  return true;
}

bool MessageQueue::takeUntil(Message& out, std::chrono::steady_clock::time_point deadline) {
  // An unbounded deadline goes to take(), which waits with no time limit and always yields a
  // message.
  if (deadline == std::chrono::steady_clock::time_point::max()) {
    out = take();
    return true;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  if (!ready_.wait_until(lock, deadline, [this] { return !messages_.empty(); })) return false;
  out = messages_.front();
  messages_.pop_front();
  return true;
}

Message MessageQueue::take() {
  std::unique_lock<std::mutex> lock(mutex_);
  ready_.wait(lock, [this] { return !messages_.empty(); });
  Message out = messages_.front();
  messages_.pop_front();
  return out;
}

void MessageQueue::clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  messages_.clear();
}

size_t MessageQueue::size() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return messages_.size();
}

void MessageQueue::setWakeCallback(std::function<void()> wake) {
  std::lock_guard<std::mutex> lock(mutex_);
  wake_ = std::move(wake);
}

MessageQueue& mainThreadQueue() {
  static MessageQueue queue;
  return queue;
}

namespace {
std::map<uint32_t, MessageHandler>& handlers() {
  static std::map<uint32_t, MessageHandler> table;
  return table;
}
}  // namespace

void setMessageHandler(uint32_t number, MessageHandler handler) {
  handlers()[number] = std::move(handler);
}

void clearMessageHandler(uint32_t number) { handlers().erase(number); }

void clearMessageHandlers() { handlers().clear(); }

bool dispatchMessage(const Message& message) {
  auto it = handlers().find(message.number);
  // A registered but empty function counts as no handler.
  if (it == handlers().end() || !it->second) return false;
  // Copy: the handler may replace itself while it runs.
  MessageHandler handler = it->second;
  handler(message);
  return true;
}

int drainMainThreadQueue() {
  int count = 0;
  Message message;
  // Messages posted by handlers during the drain are taken in the same call; the count includes
  // messages that had no handler.
  while (mainThreadQueue().tryTake(message)) {
    dispatchMessage(message);
    ++count;
  }
  return count;
}

bool runNestedLoop(const std::function<bool()>& done,
                   std::chrono::steady_clock::time_point deadline) {
  while (!done()) {
    Message message;
    // At the deadline the result is done() again, so the caller gets true only if the condition
    // holds.
    if (!mainThreadQueue().takeUntil(message, deadline)) return done();
    dispatchMessage(message);
  }
  return true;
}

}  // namespace kv2
