// CPageGPlot: the "Plot" page (the choice of what the maps show). Its controls are not built yet:
// the page shows its place in the sheet so the window works end to end.
#pragma once

#include "ui/k_page.h"

namespace kv2 {

class CPageGPlot : public CKPage {
 public:
  static constexpr int kDialogId = 145;
  explicit CPageGPlot(QWidget* parent = nullptr);
};

}  // namespace kv2
