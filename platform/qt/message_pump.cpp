#include "platform/qt/message_pump.h"

#include <QMetaObject>

namespace kv2 {

MessagePump::MessagePump(MessageQueue& queue) : queue_(queue) {
  queue_.setWakeCallback([this] { schedule(); });
  // Messages posted before the pump existed are delivered as well.
  if (queue_.size() > 0) schedule();
}

MessagePump::~MessagePump() {
  // After this no thread reaches the pump; drains already queued die with context_.
  queue_.setWakeCallback(nullptr);
}

void MessagePump::schedule() {
  // One pending drain is enough: it takes everything queued up to then.
  if (scheduled_.exchange(true)) return;
  QMetaObject::invokeMethod(
      &context_, [this] { drain(); }, Qt::QueuedConnection);
}

int MessagePump::drain() {
  // Cleared first, so a post made while a handler runs (perhaps inside a
  // nested dialog loop) schedules a drain of its own.
  scheduled_ = false;
  int count = 0;
  Message message;
  while (queue_.tryTake(message)) {
    dispatchMessage(message);
    ++count;
  }
  return count;
}

}  // namespace kv2
