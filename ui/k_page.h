// CKPage: one page of a sheet of the main window. A page knows whether it is
// the shown page of its sheet ("active"), redraws on request only while it is
// shown, and takes posted window messages (1325, 1327, 1329 ...) in turn on
// the GUI thread.
#pragma once

#include <QString>
#include <QWidget>

#include "platform/message_queue.h"
#include "platform/ui_hooks.h"

namespace kv2 {

// Selection in a grid of a page, as the prev/next buttons see it.
class NavigableGrid {
 public:
  virtual ~NavigableGrid() = default;
  virtual int rowCount() const = 0;
  virtual int selectedRow() const = 0;  // -1: none
  virtual void selectRow(int row) = 0;
};

class CKPage : public QWidget {
 public:
  // className names the page's class ("CPageMain"); it is the page's object name.
  CKPage(PageId id, int dialogId, const QString& caption, const char* className,
         QWidget* parent = nullptr);

  PageId pageId() const { return id_; }
  int dialogId() const { return dialogId_; }
  const QString& caption() const { return caption_; }

  // Set while the page is the shown page of its sheet.
  bool active() const { return active_; }
  void setActive(bool active);

  // Redraw or reload; called by refreshIfActive and when the page is shown.
  virtual void refresh() {}
  // Redraws only while shown; true when it did.
  bool refreshIfActive();
  int refreshCount() const { return refreshCount_; }

  // Posts a window message to this page; it arrives later on the GUI thread.
  void postMessage(uint32_t number, uintptr_t wParam = 0, intptr_t lParam = 0);
  // A posted window message; false when the page does not handle it.
  virtual bool onMessage(const Message& message);
  // The last message the page received, for pages that do not handle it yet.
  const Message& lastMessage() const { return lastMessage_; }

  // The grids the prev/next buttons step (null: the page has none).
  virtual NavigableGrid* clipGrid() { return nullptr; }
  virtual NavigableGrid* objectGrid() { return nullptr; }

 protected:
  // The page becomes the shown page of its sheet / stops being it.
  virtual void onSetActive() {}
  virtual void onKillActive() {}

 private:
  PageId id_;
  int dialogId_;
  QString caption_;
  bool active_ = false;
  int refreshCount_ = 0;
  Message lastMessage_;
};

}  // namespace kv2
