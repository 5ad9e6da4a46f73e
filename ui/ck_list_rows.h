// What a grid list shows of its table, without any widget: the rows (present
// lines, less the filtered ones, in line order or sorted), the row <-> line
// bookkeeping written into the table's own columns, the column layout, the
// display text of a cell and the in-place changes (toggle, edit).
#pragma once

#include <string>
#include <vector>

#include "core/storage/cell_table.h"
#include "ui/ck_list_def.h"

namespace kv2 {

class CKListRows {
 public:
  struct ColumnState {
    int shown = 1;
    int width = 60;
  };

  void Attach(const CKListDef& def, CKTABLE* table);
  const CKListDef* definition() const { return def_; }
  CKTABLE* table() const { return table_; }

  // Walks the present lines, skipping those whose filter column equals the
  // value (filterColumn < 0: no filter), writes the bookkeeping columns and
  // applies an active sort again. Returns the row count.
  int Rebuild(int filterColumn = -1, uint32_t filterValue = 0);
  int rowCount() const { return static_cast<int>(lines_.size()); }
  // The table line shown at a row (fatal "CLK: row %d not exist" outside).
  int LineOfRow(int row) const;
  // The row showing a line, or -1.
  int RowOfLine(int line) const;

  // Column entries shown, in definition order (the first one when none is).
  const std::vector<int>& shownEntries() const { return shown_; }
  ColumnState& columnState(int entry) { return columns_.at(entry); }
  const std::vector<ColumnState>& columnStates() const { return columns_; }
  void setColumnStates(const std::vector<ColumnState>& states);
  // Title of a column entry: the table column's name.
  std::string ColumnTitle(int entry) const;
  int ColumnType(int entry) const;

  // The text of a cell; rows beyond the row count show empty text.
  std::string CellText(int row, int entry) const;
  // The text an in-place editor starts with (types 1 and 4 in the column's
  // format, 6 and 7 with "%f", texts as they are).
  std::string EditText(int row, int entry) const;

  // Orders the rows by a column entry, ascending (+1) or descending (-1).
  void Sort(int entry, int direction);
  int sortEntry() const { return sortEntry_; }

  // Double click on an editable cell of type 2 or 3: 2 toggles 0 <-> 1,
  // 3 cycles 0 -> 4 -> 0 and 1 -> 2 -> 1 (3 and 5 become 1). Returns 1 when
  // the cell changed, 0 for other types and read-only columns.
  int Toggle(int row, int entry);
  // Stores an edited text: 1 "%d", 4 "%u", 6 and 7 "%f", 8 as text (at most
  // 1023 characters), 9 cut to 7 characters; 2 and 3 as numbers, an empty
  // text storing 0. A number that does not read keeps the cell. Returns 1
  // when stored.
  int StoreText(int row, int entry, const std::string& text);
  // Header menu "reset": every type-3 value above 1 of the column becomes its lowest bit.
  void ResetMarks(int entry);
  // Header menu "all On" / "all Off" for the shown rows, as a page does it.
  void SetAll(int entry, uint32_t value);

 private:
  void writeBookkeeping();
  void updateShown();

  const CKListDef* def_ = nullptr;
  CKTABLE* table_ = nullptr;
  std::vector<int> lines_;
  std::vector<ColumnState> columns_;
  std::vector<int> shown_;
  int sortEntry_ = -1;
  int sortDirection_ = 1;
};

// Registers a grid's default column layout under its layout name, so the
// settings file's layout of it is read at start-up. Call before start-up
// (a static initialiser beside the definition does). Returns 1 when known.
int RegisterListLayout(const CKListDef& def);

// Display text of a value with a column format; a format that does not fit
// the value's type is replaced by the type's plain one.
std::string formatCellInt(const char* format, long long value, bool isUnsigned);
std::string formatCellFloat(const char* format, double value);

}  // namespace kv2
