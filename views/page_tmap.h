// CPageTmap: the "Trail Map" page (the sky chart of trails and radiants). Its controls are not
// built yet: the page shows its place in the sheet so the window works end to end.
#pragma once

#include "ui/k_page.h"

namespace kv2 {

class CPageTmap : public CKPage {
 public:
  static constexpr int kDialogId = 143;
  explicit CPageTmap(QWidget* parent = nullptr);
};

}  // namespace kv2
