// Controls carry their numeric identifier as object name, so pages and tests
// find them the way the dialogs of the program always have.
#pragma once

#include <QString>
#include <QWidget>

namespace kv2 {

inline void setControlId(QObject* control, int id) { control->setObjectName(QString::number(id)); }

template <typename T = QWidget>
T* findControl(const QObject* parent, int id) {
  return parent->findChild<T*>(QString::number(id));
}

}  // namespace kv2
