// CPageProfile: the "Profile/Analyze" page (the camera profile editor and the analysis of the
// current clip). Its controls are not built yet: the page shows its place in the sheet so the
// window works end to end.
#pragma once

#include "ui/k_page.h"

namespace kv2 {

class CPageProfile : public CKPage {
 public:
  static constexpr int kDialogId = 144;
  explicit CPageProfile(QWidget* parent = nullptr);
};

}  // namespace kv2
