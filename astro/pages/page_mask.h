// CPageMask: the "Mask Editor" page (the mask layer and the star links of the current clip). Its
// controls are not built yet: the page shows its place in the sheet so the window works end to end.
#pragma once

#include "ui/k_page.h"

namespace kv2 {

class CPageMask : public CKPage {
 public:
  static constexpr int kDialogId = 148;
  explicit CPageMask(QWidget* parent = nullptr);
};

}  // namespace kv2
