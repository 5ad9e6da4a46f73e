// The static definition of a grid list (CKList): where it sits in its page,
// which messages it posts to the page, which bookkeeping columns of its table
// it writes, and its column entries.
#pragma once

#include <cstdint>

namespace kv2 {

struct CKListColumn {
  int column;               // table column
  int shown;                // 1: shown by default
  int readOnly;             // 0: edited in place or toggled by double click; 1: read-only
  int width;                // pixels
  const char* format;       // printf display format (up to 8 characters); null: by cell type
  uint32_t commandMessage;  // header menu command posted with the column (0: none)
  const char* commandText;  // its menu text
};

struct CKListDef {
  // Placement in the page in layout units; negative values count from the
  // page's right or bottom edge (-1: the edge itself).
  int top, bottom, left, right;
  int columnCount;
  uint32_t editMessage;    // posted after a cell was edited or toggled (0: none)
  int reserved;            // not used by the grid
  uint32_t selectMessage;  // posted when the selected row changes
  uint32_t deleteMessage;  // posted by "Delete This Item" with the line
  uint32_t menuMessage;    // "all On" (this) / "all Off" (this + 1) with the column; 0: none
  int singleSelection;     // 1 for all lists
  int rowIndexColumn;      // receives each shown line's row number (the dline columns)
  int lineIndexColumn;     // line r holds the line shown at row r (the itemdata columns)
  int noArrowNotify;       // 1: Up and Down do not post the selection message
  const CKListColumn* columns;
  const char* layoutName;  // key of the column layout in the settings ("KO", "KC2", ...)
};

}  // namespace kv2
