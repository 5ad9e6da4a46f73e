/*
 * Implements a page's active flag, its refresh counting and queued message delivery; the base
 * onMessage only records the message.
 */
#include "ui/k_page.h"

#include <QMetaObject>

namespace kv2 {

CKPage::CKPage(PageId id, int dialogId, const QString& caption, const char* className,
               QWidget* parent)
    : QWidget(parent), id_(id), dialogId_(dialogId), caption_(caption) {
  setObjectName(className);
}

void CKPage::setActive(bool active) {
  if (active_ == active) return;
  active_ = active;
  if (active)
    onSetActive();
  else
    onKillActive();
}

bool CKPage::refreshIfActive() {
  if (!active_) return false;
  ++refreshCount_;
  refresh();
  return true;
}

void CKPage::postMessage(uint32_t number, uintptr_t wParam, intptr_t lParam) {
  const Message message{number, wParam, lParam};
  // The call is queued, so onMessage runs after the poster returns, even when it is posted from
  // the GUI thread.
  QMetaObject::invokeMethod(
      this, [this, message] { onMessage(message); }, Qt::QueuedConnection);
}

bool CKPage::onMessage(const Message& message) {
  lastMessage_ = message;
  return false;
}

}  // namespace kv2
