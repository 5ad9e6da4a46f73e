/*
 * Builds a list from the present lines of the E-class table, each item holding its table line in
 * Qt::UserRole, and shows the current object's class beside a Cancel button. A click or an
 * activation on an item goes through choose, which passes that line to chooseEClass and accepts
 * the dialog only when that call succeeds. The first show moves the window once by a fixed offset.
 */
#include "ui/change_class_dlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "analysis/classification_ops.h"
#include "core/app_state.h"
#include "core/storage/cell_table.h"
#include "core/storage/table_schemas.h"
#include "ui/control_id.h"

namespace kv2 {

CChangeClassDlg::CChangeClassDlg(AppState& state, QWidget* parent)
    : QDialog(parent), state_(state) {
  setWindowTitle("Change Class");
  setObjectName("CChangeClassDlg");
  list_ = new QListWidget(this);
  setControlId(list_, kListId);
  // With no E-class table the list stays empty. Lines that are not present are skipped, so list
  // rows and table lines can differ, which is why each item stores its line instead of relying on
  // its row.
  if (CKTABLE* classes = state.eClasses) {
    for (int line = 0; line < classes->lineCount(); ++line) {
      if (!classes->IsLinePresent(line)) continue;
      auto* item = new QListWidgetItem(
          QString::fromUtf8(classes->GetTextOrEmpty(line, EClassCol::e_class)), list_);
      item->setData(Qt::UserRole, line);
    }
  }
  QString current = "no object selected";
  // The object index is checked against the object table before its class is read; otherwise the
  // label keeps the no-selection text.
  if (state.objects && state.currentObject >= 0 && state.currentObject < state.objects->lineCount())
    current = QString("now: %1").arg(
        QString::fromUtf8(state.objects->GetTextOrEmpty(state.currentObject, ObjCol::class_)));
  auto* cancel = new QPushButton("Cancel", this);
  setControlId(cancel, kCancelId);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(list_, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { choose(list_->row(item)); });
  connect(list_, &QListWidget::itemActivated, this,
          [this](QListWidgetItem* item) { choose(list_->row(item)); });
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(new QLabel(current, this));
  buttons->addStretch(1);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(list_);
  layout->addLayout(buttons);
  resize(240, 300);
}

void CChangeClassDlg::choose(int row) {
  QListWidgetItem* item = list_->item(row);
  // A row past the end of the list gives no item and is ignored.
  if (!item) return;
  // When chooseEClass returns false the dialog stays open.
  if (chooseEClass(state_, item->data(Qt::UserRole).toInt())) accept();
}

void CChangeClassDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Set off from where the window system puts it, so the grid it was
  // opened from stays in sight.
  if (!placed_) {
    placed_ = true;
    move(pos() + QPoint(150, 100));
  }
}

}  // namespace kv2
