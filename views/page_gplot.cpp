#include "views/page_gplot.h"

#include "ui/navigation.h"
#include "ui/placeholder_text.h"

namespace kv2 {

CPageGPlot::CPageGPlot(QWidget* parent)
    : CKPage(PageId::Plot, kDialogId, "Plot", "CPageGPlot", parent) {
  addNavigationButtons(this, 8, 4);
  addPlaceholderText(this, "Plot: the choice of what the maps show.");
}

}  // namespace kv2
