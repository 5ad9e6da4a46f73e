/*
 * Implements the grid list. CKListModel answers the view by asking the list's CKListRows for cell
 * text, edit text, titles and types, and maps view columns to column entries through
 * entryOfColumn. CKList owns the model and the rows. It rebuilds and sorts them while keeping the
 * same table line selected, saves widths and shown flags to the settings layout named by the
 * definition, and reports selections and edits to its page by posting the definition's messages.
 * While the program itself resets the model or selects a row, rebuilding_ silences the selection
 * and resize handlers.
 */
#include "ui/ck_list.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <algorithm>
#include <cmath>

#include "core/app_state.h"
#include "core/storage/settings.h"
#include "ui/edit_line_dlg.h"
#include "ui/layout_scale.h"
#include "ui/rs_dlg.h"

namespace kv2 {

int CKListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : list_->rows_.rowCount();
}

int CKListModel::columnCount(const QModelIndex& parent) const {
  // There are no columns until Attach has supplied a definition and a table. The count is the
  // number of shown entries, not the definition's column count.
  if (parent.isValid() || !list_->rows_.definition() || !list_->rows_.table()) return 0;
  return static_cast<int>(list_->rows_.shownEntries().size());
}

QVariant CKListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const int entry = list_->entryOfColumn(index.column());
  if (role == Qt::DisplayRole)
    return QString::fromUtf8(list_->rows_.CellText(index.row(), entry).c_str());
  if (role == Qt::EditRole)
    return QString::fromUtf8(list_->rows_.EditText(index.row(), entry).c_str());
  return {};
}

QVariant CKListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  // The vertical header would show the row index, but the constructor hides it.
  if (orientation == Qt::Vertical) return section;
  return QString::fromUtf8(list_->rows_.ColumnTitle(list_->entryOfColumn(section)).c_str());
}

Qt::ItemFlags CKListModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags flags = QAbstractTableModel::flags(index);
  if (!index.isValid()) return flags;
  const int entry = list_->entryOfColumn(index.column());
  const CKListColumn& column = list_->rows_.definition()->columns[entry];
  const int type = list_->rows_.ColumnType(entry);
  // Flags and marks are toggled by double click, not typed.
  if (!column.readOnly && type != kCellFlag && type != kCellMark && type != kCellNone &&
      type != kCellInt64)
    flags |= Qt::ItemIsEditable;
  return flags;
}

bool CKListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || !index.isValid()) return false;
  const int entry = list_->entryOfColumn(index.column());
  // When the store is rejected, setData returns false, so the view keeps the old value and no
  // message is posted.
  if (!list_->rows_.StoreText(index.row(), entry, value.toString().toUtf8().toStdString()))
    return false;
  rowChanged(index.row());
  const CKListDef& def = *list_->rows_.definition();
  // The page receives the table column of the edited entry and the view row, not the table line.
  list_->post(def.editMessage, def.columns[entry].column, index.row());
  return true;
}

void CKListModel::rowChanged(int row) {
  // The max keeps the last column index non-negative when no columns are shown.
  emit dataChanged(index(row, 0), index(row, std::max(0, columnCount() - 1)));
}

CKList::CKList(QWidget* parent) : QTableView(parent), model_(this) {
  setModel(&model_);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  // Clicks and typing never open an editor; editing starts only from mouseDoubleClickEvent through
  // edit().
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setContextMenuPolicy(Qt::DefaultContextMenu);
  verticalHeader()->setVisible(false);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
  horizontalHeader()->setSectionsClickable(true);
  horizontalHeader()->setHighlightSections(false);
  connect(horizontalHeader(), &QHeaderView::sectionClicked, this,
          [this](int column) { showHeaderMenu(column); });
  connect(horizontalHeader(), &QHeaderView::sectionResized, this,
          [this](int column, int, int width) {
            // Resizes made by applyWidths during a rebuild are ignored, so only user drags write
            // widths back to the column state and the settings.
            if (rebuilding_ || !rows_.definition()) return;
            rows_.columnState(entryOfColumn(column)).width = width;
            saveLayout();
          });
  // The selection (not the current index) decides: it is updated after the current index.
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { onSelectionChanged(); });
}

void CKList::Attach(CKPage* page, const CKListDef& def, CKTABLE* table) {
  // The event filter moves from the old page to the new one, so place() follows the resizes of the
  // current page.
  if (page_) page_->removeEventFilter(this);
  page_ = page;
  rows_.Attach(def, table);
  if (def.layoutName) {
    if (const auto* layout = listLayout(appState().settings, def.layoutName);
        layout && static_cast<int>(layout->size()) == def.columnCount) {
      std::vector<CKListRows::ColumnState> states;
      for (const ColumnLayout& column : *layout) states.push_back({column.display, column.width});
      rows_.setColumnStates(states);
    }
  }
  if (page_) page_->installEventFilter(this);
  place();
  Rebuild();
}

int CKList::entryOfColumn(int viewColumn) const {
  const auto& shown = rows_.shownEntries();
  return viewColumn >= 0 && viewColumn < static_cast<int>(shown.size()) ? shown[viewColumn] : 0;
}

int CKList::Rebuild(int filterColumn, uint32_t filterValue) {
  if (!rows_.definition()) return 0;
  // An edit in progress is stored before the rows change under it.
  if (state() == QAbstractItemView::EditingState) {
    QWidget* editor = QApplication::focusWidget();
    if (editor && viewport()->isAncestorOf(editor)) {
      // commitData goes through the model's setData, so the pending text is stored and its edit
      // message posted before the rows change.
      commitData(editor);
      closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
  }
  filterColumn_ = filterColumn;
  filterValue_ = filterValue;
  rebuilding_ = true;
  // The selection is remembered as a table line, not a row, because the rebuild can move that line
  // to a different row or filter it out.
  const int selected = selectedLine();
  rows_.Rebuild(filterColumn, filterValue);
  model_.reset();
  applyWidths();
  // This selection is made while rebuilding_ is set, so it posts no selection message.
  selectLine(selected);
  rebuilding_ = false;
  return rows_.rowCount();
}

void CKList::applyWidths() {
  const auto& shown = rows_.shownEntries();
  for (int i = 0; i < static_cast<int>(shown.size()); ++i)
    setColumnWidth(i, std::max(8, rows_.columnStates()[shown[i]].width));
}

int CKList::AddLine() {
  const int line = rows_.table()->AppendLine();
  Rebuild(filterColumn_, filterValue_);
  return line;
}

void CKList::RemoveRow(int row) {
  const int line = rows_.LineOfRow(row);
  // The line is read from the row before anything changes. This first rebuild closes any open
  // editor, so the editor cannot write into the line after it is deleted.
  Rebuild(filterColumn_, filterValue_);  // commits an edit in progress first
  rows_.table()->DeleteLine(line);
  Rebuild(filterColumn_, filterValue_);
}

void CKList::Sort(int entry, int direction) {
  const int selected = selectedLine();
  rebuilding_ = true;
  // Unlike Rebuild, Sort does not commit an open edit and keeps the current filter.
  rows_.Sort(entry, direction);
  model_.reset();
  applyWidths();
  selectLine(selected);
  rebuilding_ = false;
}

void CKList::setColumnShown(int entry, bool shown) {
  if (entry < 0 || entry >= static_cast<int>(rows_.columnStates().size())) return;
  rows_.columnState(entry).shown = shown ? 1 : 0;
  saveLayout();
  Rebuild(filterColumn_, filterValue_);
}

int CKList::selectedRow() const {
  const QModelIndex current = selectionModel()->currentIndex();
  // A row counts as selected only when the current index lies in a selected row. A current index
  // left behind after clearSelection gives -1.
  if (!current.isValid() || !selectionModel()->isRowSelected(current.row(), QModelIndex()))
    return -1;
  return current.row();
}

int CKList::selectedLine() const {
  const int row = selectedRow();
  return row >= 0 ? rows_.LineOfRow(row) : -1;
}

void CKList::selectLine(int line) {
  const int row = line >= 0 ? rows_.RowOfLine(line) : -1;
  if (row >= 0 && row != selectedRow()) selectRow(row);
}

int CKList::lineNearRow(int row) const {
  const int rows = rows_.rowCount();
  if (rows <= 0) return -1;
  // With 5 rows, lineNearRow(7) reads row 4 and lineNearRow(-2) reads row 0.
  return rows_.LineOfRow(std::clamp(row, 0, rows - 1));
}

void CKList::selectRow(int row) {
  if (row < 0 || row >= rows_.rowCount()) {
    // An out-of-range row, including -1, clears the selection instead of selecting anything.
    selectionModel()->clearSelection();
    return;
  }
  // The previous flag is restored rather than cleared, because Rebuild and Sort reach this through
  // selectLine while already rebuilding.
  const bool wasRebuilding = rebuilding_;
  rebuilding_ = true;  // a selection made by the program posts nothing
  selectionModel()->setCurrentIndex(
      model_.index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  scrollTo(model_.index(row, 0));
  rebuilding_ = wasRebuilding;
}

void CKList::post(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  // Message 0 means none, and nothing is posted before a page is attached.
  if (message && page_) page_->postMessage(message, wParam, lParam);
}

void CKList::onSelectionChanged() {
  if (rebuilding_ || arrowSilent_ || !rows_.definition()) return;
  const int row = selectedRow();
  // The view row, not the table line, is sent as wParam.
  if (row >= 0) post(rows_.definition()->selectMessage, row, 0);
}

void CKList::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (state() != QAbstractItemView::EditingState && (key == Qt::Key_Up || key == Qt::Key_Down)) {
    const int row = selectedRow();
    // No row, or already at the end the key points to: nothing moves.
    if (row < 0 || (key == Qt::Key_Up && row == 0) ||
        (key == Qt::Key_Down && row == rows_.rowCount() - 1)) {
      event->accept();
      return;
    }
    // QTableView moves the current row. When noArrowNotify is set, the resulting selection change
    // posts nothing.
    arrowSilent_ = rows_.definition()->noArrowNotify != 0;
    QTableView::keyPressEvent(event);
    arrowSilent_ = false;
    return;
  }
  // Left and Right are swallowed when no row is selected.
  if (state() != QAbstractItemView::EditingState && (key == Qt::Key_Left || key == Qt::Key_Right) &&
      selectedRow() < 0) {
    event->accept();
    return;
  }
  QTableView::keyPressEvent(event);
}

void CKList::mouseDoubleClickEvent(QMouseEvent* event) {
  const QModelIndex index = indexAt(event->position().toPoint());
  if (!index.isValid() || !rows_.definition()) return;
  const int entry = entryOfColumn(index.column());
  // A page activator that answers true takes over the double click before the read-only and type
  // checks run.
  if (activator_ && activator_(index.row(), entry)) return;
  const CKListColumn& column = rows_.definition()->columns[entry];
  if (column.readOnly) return;
  const int type = rows_.ColumnType(entry);
  if (type == kCellFlag || type == kCellMark) {
    // Flag and mark cells toggle in place, and the page is told only when Toggle reports a change.
    if (rows_.Toggle(index.row(), entry)) {
      model_.rowChanged(index.row());
      post(rows_.definition()->editMessage, column.column, index.row());
    }
    return;
  }
  // Other cells open an editor only when flags() allows editing.
  if (model_.flags(index) & Qt::ItemIsEditable) edit(index);
}

bool CKList::eventFilter(QObject* watched, QEvent* event) {
  // Each resize of the page places the grid again; the event itself is passed on, not consumed.
  if (watched == page_ && event->type() == QEvent::Resize) place();
  return QTableView::eventFilter(watched, event);
}

void CKList::place() {
  if (!page_ || !rows_.definition()) return;
  const CKListDef& def = *rows_.definition();
  const LayoutScale& scale = layoutScale();
  // Positive units count from the left or top edge. Negative units count from the right or bottom
  // edge, with one rounded unit added back so that -1 lands on the edge itself. With factor 1.5
  // and a page 600 wide, -1 gives 600 - 2 + 2 = 600, and -10 gives 600 - 15 + 2 = 587.
  auto edge = [](int units, double factor, int size) {
    const int pixels = static_cast<int>(std::lround(std::abs(units) * factor));
    return units < 0 ? size - pixels + static_cast<int>(std::lround(factor)) : pixels;
  };
  const int left = edge(def.left, scale.horizontal, page_->width());
  const int right = edge(def.right, scale.horizontal, page_->width());
  const int top = edge(def.top, scale.vertical, page_->height());
  const int bottom = edge(def.bottom, scale.vertical, page_->height());
  // Width and height are at least 20 pixels, even when the computed edges cross.
  setGeometry(left, top, std::max(20, right - left), std::max(20, bottom - top));
}

void CKList::showHeaderMenu(int viewColumn) {
  if (!rows_.definition()) return;
  const int entry = entryOfColumn(viewColumn);
  const CKListDef& def = *rows_.definition();
  const CKListColumn& column = def.columns[entry];
  const int type = rows_.ColumnType(entry);
  QMenu menu(this);
  // Each action carries its command id, which runHeaderCommand switches on after the menu closes.
  auto add = [&](const QString& text, int command) { menu.addAction(text)->setData(command); };
  add("Hide", kMenuHide);
  add("Row Select", kMenuRowSelect);
  add("Sort +", kMenuSortUp);
  add("Sort -", kMenuSortDown);
  // "all On" and "all Off" appear only for flag and mark columns of a definition with a menu
  // message; "reset" appears only for marks.
  if (def.menuMessage && (type == kCellFlag || type == kCellMark)) {
    add("all On", kMenuAllOn);
    add("all Off", kMenuAllOff);
    if (type == kCellMark) add("reset", kMenuReset);
  }
  if (column.commandMessage) {
    menu.addSeparator();
    add(QString::fromUtf8(column.commandText ? column.commandText : ""), kMenuCommand);
  }
  // The menu opens just below the left edge of the clicked header section.
  const QPoint at = horizontalHeader()->mapToGlobal(QPoint(
      horizontalHeader()->sectionViewportPosition(viewColumn), horizontalHeader()->height()));
  if (QAction* chosen = menu.exec(at)) runHeaderCommand(chosen->data().toInt(), entry);
}

void CKList::runHeaderCommand(int command, int entry) {
  // This assumes a definition is attached; showHeaderMenu checks that before calling here.
  const CKListDef& def = *rows_.definition();
  const CKListColumn& column = def.columns[entry];
  switch (command) {
    case kMenuHide:
      setColumnShown(entry, false);
      break;
    case kMenuRowSelect:
      openRowSelect();
      break;
    case kMenuSortUp:
      Sort(entry, 1);
      break;
    case kMenuSortDown:
      Sort(entry, -1);
      break;
    case kMenuAllOn:
      post(def.menuMessage, column.column, 0);
      break;
    case kMenuAllOff:
      // "all Off" uses the message that follows the "all On" message.
      post(def.menuMessage + 1, column.column, 0);
      break;
    case kMenuReset:
      // Reset changes the marks directly in the rows and posts nothing; the model is reset so the
      // view redraws.
      rows_.ResetMarks(entry);
      model_.reset();
      applyWidths();
      break;
    case kMenuCommand:
      post(column.commandMessage, column.column, 0);
      break;
    default:
      break;
  }
}

void CKList::openRowSelect() {
  CRSDlg dialog(rows_, this);
  dialog.exec();
  // The dialog works on rows_ directly, so the layout is saved and the grid rebuilt after it
  // closes, whatever its result.
  saveLayout();
  Rebuild(filterColumn_, filterValue_);
}

void CKList::openEditRecord(int row) {
  if (row < 0 || row >= rows_.rowCount()) return;
  const CKListDef& def = *rows_.definition();
  CEditLineDlg dialog(rows_, row, this);
  const int result = dialog.exec();
  if (result == CEditLineDlg::kStored) {
    model_.rowChanged(row);
    // The column argument is -1 here, whereas in-place edits send a table column.
    post(def.editMessage, static_cast<uintptr_t>(-1), row);
  } else if (result == CEditLineDlg::kDeleteItem) {
    // Deletion is left to the page, which receives the table line; the grid does not rebuild here.
    post(def.deleteMessage, rows_.LineOfRow(row), 0);
  }
}

void CKList::contextMenuEvent(QContextMenuEvent* event) {
  const QModelIndex index = indexAt(event->pos());  // viewport coordinates
  // A right-click on empty space opens nothing.
  if (index.isValid()) openEditRecord(index.row());
}

void CKList::saveLayout() {
  const CKListDef* def = rows_.definition();
  if (!def || !def->layoutName) return;
  std::vector<ColumnLayout>* layout = listLayout(appState().settings, def->layoutName);
  if (!layout) return;
  layout->clear();
  // The settings layout is rewritten with one element per column state, hidden columns included,
  // in entry order.
  for (const auto& state : rows_.columnStates()) layout->push_back({state.shown, state.width});
}

}  // namespace kv2
