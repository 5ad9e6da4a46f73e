#include "views/page_tmap.h"

#include "ui/placeholder_text.h"

namespace kv2 {

CPageTmap::CPageTmap(QWidget* parent)
    : CKPage(PageId::TrailMap, kDialogId, "Trail Map", "CPageTmap", parent) {
  addPlaceholderText(this, "Trail Map: the sky chart of trails and radiants.");
}

}  // namespace kv2
