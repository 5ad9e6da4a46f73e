#include "ui/page_main.h"

#include "ui/layout_scale.h"
#include "ui/navigation.h"
#include "ui/placeholder_text.h"

namespace kv2 {

CPageMain::CPageMain(QWidget* parent)
    : CKPage(PageId::Main, kDialogId, "Main", "CPageMain", parent) {
  // The Main page fixes the layout scale for every grid and for the sheet split.
  layoutScale() = measureLayoutScale(font());
  addNavigationButtons(this, 8, 4);
  addPlaceholderText(this,
                     "Main: the clip directories, the clip list, the object list and the exports.");
}

}  // namespace kv2
