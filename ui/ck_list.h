// CKList: the grid list control. A table view over a model that reads the
// cells of a CKTABLE on demand; each grid keeps its own row order (in its own
// bookkeeping columns of the table) and column layout, edits cells in place,
// sorts, hides and shows columns, and tells its page about selections and
// edits by posting the messages of its list definition.
#pragma once

#include <QAbstractTableModel>
#include <QTableView>
#include <functional>

#include "ui/ck_list_def.h"
#include "ui/ck_list_rows.h"
#include "ui/k_page.h"

namespace kv2 {

class CKList;

class CKListModel : public QAbstractTableModel {
 public:
  explicit CKListModel(CKList* list) : list_(list) {}
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  void reset() {
    beginResetModel();
    endResetModel();
  }
  void rowChanged(int row);

 private:
  CKList* list_;
};

class CKList : public QTableView, public NavigableGrid {
 public:
  // Header menu item identifiers.
  static constexpr int kMenuAllOn = 880;
  static constexpr int kMenuAllOff = 881;
  static constexpr int kMenuReset = 882;
  static constexpr int kMenuCommand = 883;
  static constexpr int kMenuRowSelect = 884;
  static constexpr int kMenuHide = 885;
  static constexpr int kMenuSortUp = 886;
  static constexpr int kMenuSortDown = 887;

  explicit CKList(QWidget* parent = nullptr);

  // Binds the grid to its page, definition and table; the column layout is
  // taken from the settings when they hold one of the right size.
  void Attach(CKPage* page, const CKListDef& def, CKTABLE* table);
  // Re-reads the table (filterColumn < 0: no filter). Commits an edit in progress.
  int Rebuild(int filterColumn = -1, uint32_t filterValue = 0);
  int LineOfRow(int row) const { return rows_.LineOfRow(row); }
  // The table line of the selected row; -1 when no row is selected.
  int selectedLine() const;
  // Selects the row that shows line when it is not selected already; a line
  // no row shows leaves the selection as it is.
  void selectLine(int line);
  // The line of row, or of the last row when row is past the end (as after a
  // deletion); -1 when the grid has no rows.
  int lineNearRow(int row) const;
  std::string CellText(int row, int entry) const { return rows_.CellText(row, entry); }
  // Appends a table line and rebuilds; returns the line.
  int AddLine();
  // Deletes the row's line and rebuilds.
  void RemoveRow(int row);
  void Sort(int entry, int direction);
  // Shows or hides a column entry and rebuilds.
  void setColumnShown(int entry, bool shown);

  CKListRows& rows() { return rows_; }
  const CKListRows& rows() const { return rows_; }
  CKPage* page() const { return page_; }
  // The column entry shown in a view column.
  int entryOfColumn(int viewColumn) const;

  // NavigableGrid
  int rowCount() const override { return rows_.rowCount(); }
  int selectedRow() const override;
  void selectRow(int row) override;

  // A page's own handling of a double click on a cell (row, column entry);
  // when it answers true the grid does nothing more.
  void setCellActivator(std::function<bool(int row, int entry)> activator) {
    activator_ = std::move(activator);
  }
  // Places the grid in its page by the definition's layout units.
  void place();
  // The header menu actions, for the menu and for tests.
  void runHeaderCommand(int command, int entry);
  // Opens the Row Select dialog (modal).
  void openRowSelect();
  // Opens the Edit record dialog for a row (modal).
  void openEditRecord(int row);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class CKListModel;
  void post(uint32_t message, uintptr_t wParam, intptr_t lParam);
  void onSelectionChanged();
  void showHeaderMenu(int viewColumn);
  void saveLayout();
  void applyWidths();

  CKPage* page_ = nullptr;
  std::function<bool(int, int)> activator_;
  CKListModel model_;
  CKListRows rows_;
  int filterColumn_ = -1;
  uint32_t filterValue_ = 0;
  bool rebuilding_ = false;
  bool arrowSilent_ = false;
};

}  // namespace kv2
