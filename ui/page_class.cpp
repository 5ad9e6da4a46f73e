#include "ui/page_class.h"

#include "ui/navigation.h"
#include "ui/placeholder_text.h"

namespace kv2 {

CPageClass::CPageClass(QWidget* parent)
    : CKPage(PageId::Class, kDialogId, "Class", "CPageClass", parent) {
  addNavigationButtons(this, 8, 4);
  addPlaceholderText(
      this, "Class: the stream catalogue, the E-classes and the classification of objects.");
}

}  // namespace kv2
