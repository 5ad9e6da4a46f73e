#include "astro/pages/page_mask.h"

#include "ui/placeholder_text.h"

namespace kv2 {

CPageMask::CPageMask(QWidget* parent)
    : CKPage(PageId::MaskEditor, kDialogId, "Mask Editor", "CPageMask", parent) {
  addPlaceholderText(this, "Mask Editor: the mask layer and the star links of the current clip.");
}

}  // namespace kv2
