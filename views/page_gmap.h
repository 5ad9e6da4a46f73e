// CPageGmap: the "Ground Map" page (the ground map with the trails at the chosen heights). Its
// controls are not built yet: the page shows its place in the sheet so the window works end to end.
#pragma once

#include "ui/k_page.h"

namespace kv2 {

class CPageGmap : public CKPage {
 public:
  static constexpr int kDialogId = 141;
  explicit CPageGmap(QWidget* parent = nullptr);
};

}  // namespace kv2
