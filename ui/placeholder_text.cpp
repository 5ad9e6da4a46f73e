/*
 * Adds a word-wrapped, top-left aligned label named "placeholder" to the page at a fixed place in
 * layout units.
 */
#include "ui/placeholder_text.h"

#include <QLabel>

#include "ui/layout_scale.h"

namespace kv2 {

void addPlaceholderText(QWidget* page, const char* text) {
  auto* label = new QLabel(QString::fromUtf8(text), page);
  label->setObjectName("placeholder");
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  placeInLayoutUnits(label, 8, 22, 230, 60);
}

}  // namespace kv2
