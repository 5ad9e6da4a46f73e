// The main window and its pages, reachable from everywhere so that one page can
// ask another to redraw or reload.
#pragma once

#include <array>

#include "platform/ui_hooks.h"

namespace kv2 {

class CKDlg;
class CKPage;

constexpr int kPageCount = 9;

struct UiWindows {
  CKDlg* mainWindow = nullptr;
  std::array<CKPage*, kPageCount> pages{};
  bool resizing = false;  // set while the main window lays out its sheets

  CKPage* page(PageId id) const {
    const int i = static_cast<int>(id);
    return i >= 0 && i < kPageCount ? pages[i] : nullptr;
  }
};

UiWindows& uiWindows();

}  // namespace kv2
