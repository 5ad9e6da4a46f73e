#include "views/page_smap.h"

#include "ui/placeholder_text.h"

namespace kv2 {

CPageSmap::CPageSmap(QWidget* parent)
    : CKPage(PageId::View, kDialogId, "View", "CPageSmap", parent) {
  addPlaceholderText(this, "View: the current clip's image with its overlays.");
}

}  // namespace kv2
