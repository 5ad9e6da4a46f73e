// CPageSmap: the "View" page (the current clip's image with its overlays). Its controls are not
// built yet: the page shows its place in the sheet so the window works end to end.
#pragma once

#include "ui/k_page.h"

namespace kv2 {

class CPageSmap : public CKPage {
 public:
  static constexpr int kDialogId = 142;
  explicit CPageSmap(QWidget* parent = nullptr);
};

}  // namespace kv2
