/*
 * Edits the column states of the CKListRows it is given by reference, so each change lands in
 * those states at once and OK only accepts. refill rebuilds both table columns from the states,
 * toggle updates one flag and its cell, and setAll changes every flag before refilling. The dialog
 * must not outlive the rows object it refers to.
 */
#include "ui/rs_dlg.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "ui/ck_list_rows.h"
#include "ui/control_id.h"

namespace kv2 {

CRSDlg::CRSDlg(CKListRows& rows, QWidget* parent) : QDialog(parent), rows_(rows) {
  setWindowTitle("Row Select");
  list_ = new QTableWidget(this);
  list_->setColumnCount(2);
  list_->setHorizontalHeaderLabels({"name", "ON"});
  list_->verticalHeader()->setVisible(false);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  // A click in either column toggles the row's entry, since the column index is ignored.
  connect(list_, &QTableWidget::cellClicked, this, [this](int row, int) { toggle(row); });
  auto* allOn = new QPushButton("allOn", this);
  setControlId(allOn, kAllOnId);
  auto* allOff = new QPushButton("allOff", this);
  setControlId(allOff, kAllOffId);
  auto* close = new QPushButton("OK", this);
  connect(allOn, &QPushButton::clicked, this, [this] { setAll(true); });
  connect(allOff, &QPushButton::clicked, this, [this] { setAll(false); });
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(allOn);
  buttons->addWidget(allOff);
  buttons->addStretch(1);
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(list_);
  layout->addLayout(buttons);
  resize(260, 420);
  refill();
}

void CRSDlg::refill() {
  // Table rows follow the column-state vector one to one, so a row index is also an entry index.
  const int count = static_cast<int>(rows_.columnStates().size());
  list_->setRowCount(count);
  for (int entry = 0; entry < count; ++entry) {
    list_->setItem(entry, 0,
                   new QTableWidgetItem(QString::fromUtf8(rows_.ColumnTitle(entry).c_str())));
    list_->setItem(entry, 1, new QTableWidgetItem(rows_.columnStates()[entry].shown ? "*" : ""));
  }
}

void CRSDlg::toggle(int entry) {
  // Entries outside the state vector are ignored. A valid entry always has its "ON" cell, because
  // refill created one for every entry.
  if (entry < 0 || entry >= static_cast<int>(rows_.columnStates().size())) return;
  auto& state = rows_.columnState(entry);
  state.shown = state.shown ? 0 : 1;
  list_->item(entry, 1)->setText(state.shown ? "*" : "");
}

void CRSDlg::setAll(bool shown) {
  for (int entry = 0; entry < static_cast<int>(rows_.columnStates().size()); ++entry)
    rows_.columnState(entry).shown = shown ? 1 : 0;
  // The whole table is refilled rather than each cell updated.
  refill();
}

}  // namespace kv2
