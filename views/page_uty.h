// CPageUty: the "Uty" page (the batch tools). Its controls are not built yet: the page
// shows its place in the sheet so the window works end to end.
#pragma once

#include "ui/k_page.h"

namespace kv2 {

class CPageUty : public CKPage {
 public:
  static constexpr int kDialogId = 152;
  explicit CPageUty(QWidget* parent = nullptr);
};

}  // namespace kv2
