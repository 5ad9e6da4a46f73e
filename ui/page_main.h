// CPageMain: the "Main" page (the clip directories, the clip list, the object list and the
// exports). Its controls are not built yet: the page shows its place in the sheet so the window
// works end to end.
#pragma once

#include "ui/k_page.h"

namespace kv2 {

class CPageMain : public CKPage {
 public:
  static constexpr int kDialogId = 140;
  explicit CPageMain(QWidget* parent = nullptr);
};

}  // namespace kv2
