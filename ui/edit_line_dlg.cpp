/*
 * Shows one line edit per definition entry of a grid row in a scroll area, each titled by its
 * column and seeded with the row's edit text. OK stores every writable field back through
 * CKListRows::StoreText and ends the dialog with kStored. Cancel and Delete end it without
 * storing, and deletion is left to the code that ran the dialog.
 */
#include "ui/edit_line_dlg.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "ui/ck_list_rows.h"
#include "ui/control_id.h"

namespace kv2 {

CEditLineDlg::CEditLineDlg(CKListRows& rows, int row, QWidget* parent)
    : QDialog(parent), rows_(rows), row_(row) {
  setWindowTitle("Edit record");
  auto* form = new QFormLayout;
  // The rows must already be attached to a definition.
  const CKListDef& def = *rows.definition();
  for (int entry = 0; entry < def.columnCount; ++entry) {
    auto* field = new QLineEdit(QString::fromUtf8(rows.EditText(row, entry).c_str()));
    field->setReadOnly(def.columns[entry].readOnly != 0);
    // fields_ is filled in entry order, so fields_[entry] in store matches the same column entry.
    fields_.push_back(field);
    form->addRow(QString::fromUtf8(rows.ColumnTitle(entry).c_str()), field);
  }
  auto* inner = new QWidget;
  inner->setLayout(form);
  auto* scroll = new QScrollArea(this);
  scroll->setWidget(inner);
  scroll->setWidgetResizable(true);

  auto* ok = new QPushButton("OK", this);
  auto* cancel = new QPushButton("Cancel", this);
  auto* remove = new QPushButton("Delete This Item", this);
  setControlId(remove, kDeleteId);
  // A grid whose page deletes nothing offers no deletion.
  remove->setEnabled(def.deleteMessage != 0);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, [this] {
    store();
    done(kStored);
  });
  connect(cancel, &QPushButton::clicked, this, [this] { done(kCancelled); });
  connect(remove, &QPushButton::clicked, this, [this] { done(kDeleteItem); });
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(remove);
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(scroll);
  layout->addLayout(buttons);
  resize(360, 480);
}

void CEditLineDlg::store() {
  const CKListDef& def = *rows_.definition();
  for (int entry = 0; entry < def.columnCount; ++entry) {
    if (def.columns[entry].readOnly) continue;
    // StoreText's result is not checked, so a field that does not parse leaves its cell as it was,
    // with no notice.
    rows_.StoreText(row_, entry, fields_[entry]->text().toUtf8().toStdString());
  }
}

}  // namespace kv2
