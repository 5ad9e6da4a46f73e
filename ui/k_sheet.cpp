/*
 * Tracks the shown page of a tab widget: each tab change deactivates the previously shown page,
 * then activates the new one and refreshes it.
 */
#include "ui/k_sheet.h"

#include "ui/k_page.h"

namespace kv2 {

CKSheet::CKSheet(QWidget* parent) : QTabWidget(parent) {
  setFocusPolicy(Qt::TabFocus);
  connect(this, &QTabWidget::currentChanged, this, [this](int index) { onCurrentChanged(index); });
}

void CKSheet::addPage(CKPage* page) { addTab(page, page->caption()); }

CKPage* CKSheet::page(int index) const { return dynamic_cast<CKPage*>(widget(index)); }

CKPage* CKSheet::activePage() const { return shown_; }

int CKSheet::indexOfPage(const CKPage* page) const {
  for (int i = 0; i < count(); ++i)
    if (widget(i) == page) return i;
  return -1;
}

void CKSheet::activatePage(int index) {
  if (index < 0 || index >= count()) return;
  // When the index is already current, QTabWidget emits no currentChanged, so the handler is
  // called directly; this is how the first tab of a sheet gets activated.
  if (currentIndex() == index)
    onCurrentChanged(index);
  else
    setCurrentIndex(index);
}

void CKSheet::onCurrentChanged(int index) {
  CKPage* next = page(index);
  if (shown_ == next) return;
  if (shown_) shown_->setActive(false);
  shown_ = next;
  if (shown_) {
    shown_->setActive(true);
    shown_->refreshIfActive();
  }
}

}  // namespace kv2
