#include "views/page_uty.h"

#include "ui/navigation.h"
#include "ui/placeholder_text.h"

namespace kv2 {

CPageUty::CPageUty(QWidget* parent) : CKPage(PageId::Uty, kDialogId, "Uty", "CPageUty", parent) {
  addNavigationButtons(this, 8, 4);
  addPlaceholderText(this, "Uty: the batch tools.");
}

}  // namespace kv2
