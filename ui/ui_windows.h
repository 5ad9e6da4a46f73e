// The main window and its pages, reachable from everywhere so that one page can
// ask another to redraw or reload. The application state holds the same
// pointers, untyped, for the engine.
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

  CKPage* page(PageId id) const {
    const int i = static_cast<int>(id);
    return i >= 0 && i < kPageCount ? pages[i] : nullptr;
  }
};

UiWindows& uiWindows();

}  // namespace kv2
