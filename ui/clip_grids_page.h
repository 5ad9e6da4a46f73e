// CClipGridsPage: a page with a clip grid and an object grid of its own.
// Picking a clip row loads that clip, picking an object row makes the object
// current, and the selected clip can be deleted with its files; what a page
// shows afterwards is its own.
#pragma once

#include "ui/k_page.h"

namespace kv2 {

class CKList;

class CClipGridsPage : public CKPage {
 public:
  using CKPage::CKPage;

  CKList* clipList() const { return clipList_; }
  CKList* objectList() const { return objectList_; }
  NavigableGrid* clipGrid() override;
  NavigableGrid* objectGrid() override;

  // "delete a cip": deletes the selected clip and loads the clip whose row
  // now stands at its place (the last one when the last went).
  void deleteSelectedClip();

  // Handles the row messages of the two grids; false for any other message.
  bool onMessage(const Message& message) override;

 protected:
  // Loads clip line and refreshes the page.
  void loadClip(int line);
  // Called after an object row made its object current.
  virtual void objectChosen() = 0;

  CKList* clipList_ = nullptr;
  CKList* objectList_ = nullptr;
};

}  // namespace kv2
