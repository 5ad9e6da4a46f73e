// The note a page shows while its controls are not built.
#pragma once

class QWidget;

namespace kv2 {

void addPlaceholderText(QWidget* page, const char* text);

}  // namespace kv2
