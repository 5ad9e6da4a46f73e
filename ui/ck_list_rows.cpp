/*
 * Turns a table and a grid definition into what a grid shows: the ordered list of present table
 * lines, the state of each column entry, and the text of each cell, plus edits written back into
 * the table's cells. Attach binds the definition and table and resets all state, and Rebuild fills
 * the row list from the table and applies any remembered sort again. After that, every row-based
 * call indexes that list to reach a table line. Sort and Rebuild both end by writing the row/line
 * mapping into the definition's bookkeeping columns. Display and edit text go through
 * formatCellInt and formatCellFloat, which rebuild a column's printf format to fit the 64-bit or
 * double argument actually passed.
 */
#include "ui/ck_list_rows.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/storage/messages.h"
#include "core/storage/settings.h"

namespace kv2 {

namespace {

// Splits a one-conversion printf format into the text before it, its flags,
// width and precision, its conversion letter and the text after it; length
// modifiers are dropped. False when it has no conversion or more than one.
struct FormatParts {
  std::string before, flagsWidth, after;
  char conversion = 0;
};

// Looks for the single unescaped '%'. A '%%' pair is skipped as literal text and stays in before
// or after, where snprintf later prints it as '%'. Example: "%5.1f km" gives before "", flagsWidth
// "5.1", conversion 'f' and after " km"; "%d of %d" fails at the second '%'.
bool splitFormat(const char* format, FormatParts& parts) {
  if (!format) return false;
  std::string text(format);
  size_t at = std::string::npos;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') continue;
    if (i + 1 < text.size() && text[i + 1] == '%') {
      ++i;
      continue;
    }
    if (at != std::string::npos) return false;
    at = i;
  }
  if (at == std::string::npos) return false;
  size_t i = at + 1;
  std::string flagsWidth;
  while (i < text.size() && std::strchr("-+ #0", text[i])) flagsWidth += text[i++];
  // Flags come first, then the width, then '.' and the precision. A '*' width is not collected, so
  // for "%*d" the '*' itself becomes the conversion letter, and the callers' letter checks reject
  // it.
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
    flagsWidth += text[i++];
  if (i < text.size() && text[i] == '.') {
    flagsWidth += text[i++];
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
      flagsWidth += text[i++];
  }
  while (i < text.size() && std::strchr("hlLqjzt", text[i])) ++i;
  // A format that ends right after its flags or length letters, such as "%5l", has no conversion
  // letter and is refused.
  if (i >= text.size()) return false;
  parts.before = text.substr(0, at);
  parts.flagsWidth = flagsWidth;
  parts.conversion = text[i];
  parts.after = text.substr(i + 1);
  return true;
}

// Formats one value into a 256-byte buffer; snprintf cuts longer output to 255 characters and
// always terminates it. The auto parameter lets one helper take long long, unsigned long long or
// double, matching the conversion the caller built.
std::string printOne(const std::string& format, auto value) {
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, format.c_str(), value);
  return buffer;
}

}  // namespace

std::string formatCellInt(const char* format, long long value, bool isUnsigned) {
  FormatParts parts;
  // The column's own flags, width and precision are kept, but any length modifier is replaced by
  // "ll" so the specifier matches the 64-bit argument: "%5ld" becomes "%5lld" and "%04x" becomes
  // "%04llx".
  if (splitFormat(format, parts) && std::strchr("diuxXo", parts.conversion)) {
    const std::string full =
        parts.before + "%" + parts.flagsWidth + "ll" + parts.conversion + parts.after;
    // Signed conversions pass the value as it is; u, x, X and o pass it as unsigned long long.
    if (parts.conversion == 'd' || parts.conversion == 'i') return printOne(full, value);
    return printOne(full, static_cast<unsigned long long>(value));
  }
  // A missing format, one with no conversion or several, or a non-integer letter such as "%s" or
  // "%f" falls back to plain decimal, signed or unsigned as the caller says.
  if (isUnsigned) return printOne(std::string("%llu"), static_cast<unsigned long long>(value));
  return printOne(std::string("%lld"), value);
}

std::string formatCellFloat(const char* format, double value) {
  FormatParts parts;
  // Only floating conversions keep the column format. No length modifier is added because float
  // and double both reach snprintf as double. "%.2f" with 3.14159 gives "3.14"; "%d" falls back to
  // "%f", giving "3.141590".
  if (splitFormat(format, parts) && std::strchr("fFeEgG", parts.conversion))
    return printOne(parts.before + "%" + parts.flagsWidth + parts.conversion + parts.after, value);
  return printOne(std::string("%f"), value);
}

int RegisterListLayout(const CKListDef& def) {
  // A definition with no layout name has nothing to register under and returns 0; otherwise the
  // result of registerListLayout is returned.
  if (!def.layoutName) return 0;
  std::vector<ColumnLayout> defaults;
  for (int i = 0; i < def.columnCount; ++i)
    defaults.push_back({def.columns[i].shown, def.columns[i].width});
  return registerListLayout(def.layoutName, std::move(defaults));
}

// Resets the columns to the definition's defaults and the sort to none. The row list is left
// empty, so rowCount() is 0 until Rebuild runs. The definition is kept by pointer and must outlive
// this object.
void CKListRows::Attach(const CKListDef& def, CKTABLE* table) {
  def_ = &def;
  table_ = table;
  lines_.clear();
  columns_.clear();
  for (int i = 0; i < def.columnCount; ++i)
    columns_.push_back({def.columns[i].shown, def.columns[i].width});
  sortEntry_ = -1;
  updateShown();
}

void CKListRows::setColumnStates(const std::vector<ColumnState>& states) {
  // A state vector of another length, such as a saved layout made for a definition with a
  // different column count, is ignored whole rather than applied in part.
  if (states.size() != columns_.size()) return;
  columns_ = states;
  updateShown();
}

// Collects the indexes of entries whose shown value is nonzero, in definition order.
void CKListRows::updateShown() {
  shown_.clear();
  for (int i = 0; i < static_cast<int>(columns_.size()); ++i)
    if (columns_[i].shown) shown_.push_back(i);
  // A grid never has no column: the first entry stands in.
  if (shown_.empty() && !columns_.empty()) shown_.push_back(0);
}

int CKListRows::Rebuild(int filterColumn, uint32_t filterValue) {
  // Computed again here because columnState() hands out a mutable reference, through which shown
  // can change without updateShown running.
  updateShown();
  lines_.clear();
  if (!table_) return 0;
  for (int line = 0; line < table_->lineCount(); ++line) {
    if (!table_->IsLinePresent(line)) continue;
    // A line is left out when its filter column equals filterValue. For example, Rebuild(5, 0)
    // lists only lines whose column 5 is nonzero, and filterColumn -1 lists every present line in
    // ascending line order.
    if (filterColumn >= 0 && table_->GetUnsigned(line, filterColumn) == filterValue) continue;
    lines_.push_back(line);
  }
  // Sort writes the bookkeeping itself, so each branch writes it exactly once.
  if (sortEntry_ >= 0)
    Sort(sortEntry_, sortDirection_);
  else
    writeBookkeeping();
  return rowCount();
}

void CKListRows::writeBookkeeping() {
  for (int row = 0; row < rowCount(); ++row) {
    // A bookkeeping column of 0 means none, so table column 0 can never serve as one. The first
    // call stores the row number at the shown line. The second call, with row and line swapped,
    // stores the line number at the line numbered like the row, so the table holds the mapping
    // both ways.
    if (def_->rowIndexColumn > 0) table_->SetItemData(lines_[row], row, def_->rowIndexColumn);
    if (def_->lineIndexColumn > 0) table_->SetItemData(row, lines_[row], def_->lineIndexColumn);
  }
}

int CKListRows::LineOfRow(int row) const {
  // Unlike CellText, a row out of range is fatal rather than empty, so callers must keep row below
  // rowCount().
  if (row < 0 || row >= rowCount()) FatalError("CLK: row %d not exist", row);
  return lines_[row];
}

int CKListRows::RowOfLine(int line) const {
  // A linear search over the rows. It returns -1 for lines filtered out or deleted at the last
  // Rebuild or Sort.
  auto it = std::find(lines_.begin(), lines_.end(), line);
  return it == lines_.end() ? -1 : static_cast<int>(it - lines_.begin());
}

std::string CKListRows::ColumnTitle(int entry) const {
  // The entry is not checked against columnCount; a null column name gives an empty title.
  const int column = def_->columns[entry].column;
  const char* name = table_->schema().columns[column].name;
  return name ? name : "";
}

int CKListRows::ColumnType(int entry) const {
  return table_->columnType(def_->columns[entry].column);
}

std::string CKListRows::CellText(int row, int entry) const {
  // A row or entry out of range, or a line deleted since the last Rebuild, gives empty text
  // instead of failing.
  if (row < 0 || row >= rowCount() || entry < 0 || entry >= def_->columnCount) return {};
  const int line = lines_[row];
  if (!table_->IsLinePresent(line)) return {};
  const CKListColumn& column = def_->columns[entry];
  const Cell& cell = table_->CellAt(line, column.column);
  switch (table_->columnType(column.column)) {
    case kCellInt:
      // Integer columns default to "%d" and unsigned ones to "%u"; either is rewritten with "ll"
      // inside formatCellInt.
      return formatCellInt(column.format ? column.format : "%d", cell.i, false);
    case kCellUnsigned:
      return formatCellInt(column.format ? column.format : "%u", cell.u, true);
    case kCellFlag:
      return cell.u ? "*" : "";
    case kCellMark:
      // Mark values show as: 0 empty, 1 "*", 2 or 3 "-", 4 and above "+".
      return cell.u == 0 ? "" : cell.u == 1 ? "*" : cell.u <= 3 ? "-" : "+";
    case kCellInt64:
      // 64-bit values always use "%lld" and ignore the column's format.
      return formatCellInt("%lld", cell.l, false);
    case kCellFloat:
      return formatCellFloat(column.format ? column.format : "%f", cell.f);
    case kCellDouble:
      return formatCellFloat(column.format ? column.format : "%f", cell.d);
    case kCellText:
      return cell.text ? cell.text : "";
    case kCellShortText:
      // The short text need not be terminated, so strnlen bounds its length by the array size.
      return std::string(cell.shortText, strnlen(cell.shortText, sizeof cell.shortText));
    default:
      return {};
  }
}

std::string CKListRows::EditText(int row, int entry) const {
  // Flag and mark cells are edited as their raw numbers, such as 0 to 4 for a mark rather than its
  // symbol. Floats use "%f" whatever the column format, so 2.5 starts as "2.500000". Other types
  // use the displayed text.
  if (row < 0 || row >= rowCount() || !table_->IsLinePresent(lines_[row])) return {};
  const CKListColumn& column = def_->columns[entry];
  const Cell& cell = table_->CellAt(lines_[row], column.column);
  switch (table_->columnType(column.column)) {
    case kCellFlag:
    case kCellMark:
      return formatCellInt("%u", cell.u, true);
    case kCellFloat:
      return formatCellFloat("%f", cell.f);
    case kCellDouble:
      return formatCellFloat("%f", cell.d);
    default:
      return CellText(row, entry);
  }
}

void CKListRows::Sort(int entry, int direction) {
  // Any negative direction means descending, and anything else, 0 included, ascending. The entry
  // and direction are remembered so that Rebuild applies the sort again.
  if (entry < 0 || entry >= def_->columnCount) return;
  sortEntry_ = entry;
  sortDirection_ = direction < 0 ? -1 : 1;
  const int column = def_->columns[entry].column;
  // The column and its type are looked up once; the comparator switches on the type for each pair
  // it compares.
  const int type = table_->columnType(column);
  auto less = [&](int a, int b) -> bool {
    const Cell& x = table_->CellAt(a, column);
    const Cell& y = table_->CellAt(b, column);
    switch (type) {
      case kCellInt:
        return x.i < y.i;
      case kCellFlag:
      case kCellMark:
      case kCellUnsigned:
        return x.u < y.u;
      case kCellInt64:
        return x.l < y.l;
      case kCellFloat:
        return x.f < y.f;
      case kCellDouble:
        return x.d < y.d;
      case kCellText:
        // Null texts compare as empty strings.
        return std::strcmp(x.text ? x.text : "", y.text ? y.text : "") < 0;
      case kCellShortText:
        return std::strncmp(x.shortText, y.shortText, sizeof x.shortText) < 0;
      // Unknown types compare as all equal, so the stable sort leaves the rows as they were.
      default:
        return false;
    }
  };
  // Lines deleted since the last rebuild are left out of the comparison's reach.
  lines_.erase(std::remove_if(lines_.begin(), lines_.end(),
                              [&](int line) { return !table_->IsLinePresent(line); }),
               lines_.end());
  // stable_sort keeps equal keys in their previous order. The descending branch swaps the
  // comparator's arguments instead of reversing the result, so ties keep that previous order there
  // too.
  if (sortDirection_ > 0)
    std::stable_sort(lines_.begin(), lines_.end(), less);
  else
    std::stable_sort(lines_.begin(), lines_.end(), [&](int a, int b) { return less(b, a); });
  writeBookkeeping();
}

int CKListRows::Toggle(int row, int entry) {
  if (row < 0 || row >= rowCount() || entry < 0 || entry >= def_->columnCount) return 0;
  const CKListColumn& column = def_->columns[entry];
  const int line = lines_[row];
  // Read-only columns and deleted lines refuse the toggle and return 0.
  if (column.readOnly || !table_->IsLinePresent(line)) return 0;
  Cell& cell = table_->CellAt(line, column.column);
  switch (table_->columnType(column.column)) {
    case kCellFlag:
      cell.u = cell.u ? 0 : 1;
      return 1;
    case kCellMark:
      // 0 goes to 4 and 4 back to 0; 1 goes to 2; every other value, 2 included, becomes 1.
      cell.u = cell.u == 0 ? 4 : cell.u == 4 ? 0 : cell.u == 1 ? 2 : 1;
      return 1;
    default:
      return 0;
  }
}

int CKListRows::StoreText(int row, int entry, const std::string& text) {
  // Returns 0 and leaves the cell alone for a bad row or entry or a deleted line. readOnly is not
  // checked here; CEditLineDlg::store skips read-only entries itself.
  if (row < 0 || row >= rowCount() || entry < 0 || entry >= def_->columnCount) return 0;
  const CKListColumn& column = def_->columns[entry];
  const int line = lines_[row];
  if (!table_->IsLinePresent(line)) return 0;
  const char* begin = text.c_str();
  char* end = nullptr;
  Cell& cell = table_->CellAt(line, column.column);
  switch (table_->columnType(column.column)) {
    case kCellInt: {
      // Parsing stops at the first non-digit, so "12abc" stores 12; only text with no leading
      // number is rejected. Values beyond 32 bits are clamped: "3000000000" stores 2147483647.
      const long long value = std::strtoll(begin, &end, 10);
      if (end == begin) return 0;
      cell.i = static_cast<int32_t>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
      return 1;
    }
    case kCellFlag:
    case kCellMark:
    case kCellUnsigned: {
      const bool mark = table_->columnType(column.column) != kCellUnsigned;
      // For flag and mark columns an emptied editor clears the cell. For unsigned columns empty
      // text is not a number and is rejected.
      if (mark && text.empty()) {
        cell.u = 0;
        return 1;
      }
      // strtoull accepts a minus sign and wraps, so "-1" reads as the largest unsigned long long
      // and is capped to 4294967295. Flag and mark cells take any number, not only 0 or 1.
      const unsigned long long value = std::strtoull(begin, &end, 10);
      if (end == begin) return 0;
      cell.u = static_cast<uint32_t>(std::min<unsigned long long>(value, UINT32_MAX));
      return 1;
    }
    case kCellFloat:
    case kCellDouble: {
      const double value = std::strtod(begin, &end);
      // Text such as "inf" or "nan" parses but is refused, so the cell keeps its value. A float
      // column stores the double narrowed to float precision.
      if (end == begin || !std::isfinite(value)) return 0;
      if (table_->columnType(column.column) == kCellFloat)
        cell.f = static_cast<float>(value);
      else
        cell.d = value;
      return 1;
    }
    case kCellText:
      // The pool takes at most 1023 characters; a longer entry is cut, not fatal.
      table_->SetText(line, column.column, text.substr(0, kMaxTextLength).c_str());
      return 1;
    case kCellShortText:
      // Short texts are cut to kMaxShortTextLength characters before SetText stores them.
      table_->SetText(line, column.column, text.substr(0, kMaxShortTextLength).c_str());
      return 1;
    default:
      return 0;
  }
}

void CKListRows::ResetMarks(int entry) {
  if (entry < 0 || entry >= def_->columnCount) return;
  const int column = def_->columns[entry].column;
  if (table_->columnType(column) != kCellMark) return;
  // Only rows in the current list are reset; lines hidden by the filter keep their values.
  for (int line : lines_)
    if (table_->IsLinePresent(line)) {
      Cell& cell = table_->CellAt(line, column);
      // A value above 1 keeps only its lowest bit: 2 and 4 become 0, 3 and 5 become 1, and 0 and 1
      // stay as they are.
      if (cell.u > 1) cell.u &= 1;
    }
}

void CKListRows::SetAll(int entry, uint32_t value) {
  if (entry < 0 || entry >= def_->columnCount) return;
  const int column = def_->columns[entry].column;
  // Unlike Toggle, this checks neither the column type nor readOnly. It writes the unsigned field
  // of every listed present line, and filtered-out lines keep theirs.
  for (int line : lines_)
    if (table_->IsLinePresent(line)) table_->CellAt(line, column).u = value;
}

}  // namespace kv2
