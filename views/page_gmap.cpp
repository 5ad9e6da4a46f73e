#include "views/page_gmap.h"

#include "ui/placeholder_text.h"

namespace kv2 {

CPageGmap::CPageGmap(QWidget* parent)
    : CKPage(PageId::GroundMap, kDialogId, "Ground Map", "CPageGmap", parent) {
  addPlaceholderText(this, "Ground Map: the ground map with the trails at the chosen heights.");
}

}  // namespace kv2
