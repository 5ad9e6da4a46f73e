// CPageClass: the "Class" page (the stream catalogue, the E-classes and the classification of
// objects). Its controls are not built yet: the page shows its place in the sheet so the window
// works end to end.
#pragma once

#include "ui/k_page.h"

namespace kv2 {

class CPageClass : public CKPage {
 public:
  static constexpr int kDialogId = 149;
  explicit CPageClass(QWidget* parent = nullptr);
};

}  // namespace kv2
