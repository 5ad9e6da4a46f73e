/*
 * Implements the table's storage: zeroed blocks of cells allocated on demand, reached by index
 * through blocks_ and linked for freeing, with line and cell access on top of them. lineCells is
 * the one path to a line's cells and grows the table. The checked accessors test the column first,
 * then that the line's block exists, then the presence flag. Text cells own pooled copies, which
 * releaseTexts, SetText and FreeText return to the pool.
 */
#include "core/storage/cell_table.h"

#include <cstdlib>
#include <cstring>

#include "core/storage/messages.h"
#include "core/storage/string_pool.h"

namespace kv2 {

namespace {

// No table of the program comes near this; a larger line index can only come
// from damaged data and would exhaust memory before it failed cleanly.
constexpr long long kMaxTableLines = 16 * 1024 * 1024;

}  // namespace

CKTABLE* CreateTable(const TableSchema& schema) {
  auto* table = new CKTABLE(&schema);
  table->addBlock();
  return table;
}

void FreeTable(CKTABLE* table) { delete table; }

CKTABLE::~CKTABLE() {
  // Texts are released in every line of every block, not only below the line count, since growing
  // writes can store texts past it; blocks come from calloc and go back through free.
  for (CellBlock* block : blocks_) {
    const int lines = schema_->linesPerBlock;
    for (int k = 0; k < lines; ++k) releaseTexts(block->cells() + k * schema_->columnCount);
  }
  CellBlock* block = lastBlock_;
  while (block) {
    CellBlock* previous = block->prev;
    std::free(block);
    block = previous;
  }
}

int CKTABLE::columnType(int column) const {
  checkColumn(column);
  return schema_->columns[column].type;
}

void CKTABLE::checkColumn(int column) const {
  if (column < 0 || column >= schema_->columnCount) FatalError("CKTABLE invalid access");
}

void CKTABLE::addBlock() {
  const std::size_t cellCount = static_cast<std::size_t>(schema_->linesPerBlock) *
                                static_cast<std::size_t>(schema_->columnCount);
  // Zeroed: every number starts at 0 and every text cell as none, so a
  // non-null text cell always holds a live pooled text.
  void* memory = std::calloc(1, sizeof(CellBlock) + cellCount * sizeof(Cell));
  if (!memory) FatalError("Cannot allocate KTABLE");
  auto* block = static_cast<CellBlock*>(memory);
  block->prev = lastBlock_;
  block->next = nullptr;
  block->endLine = (lastBlock_ ? lastBlock_->endLine : 0) + schema_->linesPerBlock;
  if (lastBlock_) {
    lastBlock_->next = block;
  } else {
    firstBlock_ = block;
  }
  lastBlock_ = block;
  blocks_.push_back(block);
}

CellBlock* CKTABLE::blockOf(int line) {
  if (line < 0) return nullptr;
  const std::size_t index = static_cast<std::size_t>(line / schema_->linesPerBlock);
  return index < blocks_.size() ? blocks_[index] : nullptr;
}

Cell* CKTABLE::lineCells(int line) {
  if (line >= kMaxTableLines) FatalError("Cannot allocate KTABLE");
  while (!blockOf(line)) addBlock();
  CellBlock* block = blockOf(line);
  const int offset = line - (block->endLine - schema_->linesPerBlock);
  return block->cells() + static_cast<std::size_t>(offset) * schema_->columnCount;
}

void CKTABLE::releaseTexts(Cell* cells) {
  // Column 0 is the presence flag and short texts live inside the cell, so only type-8 columns
  // from 1 on are freed; nulling the pointer prevents a second free.
  for (int column = 1; column < schema_->columnCount; ++column) {
    if (schema_->columns[column].type == kCellText && cells[column].text) {
      PoolFree(cells[column].text);
      cells[column].text = nullptr;
    }
  }
}

void CKTABLE::Clear() {
  // Only lines below the line count are visited; texts written past it are freed later by
  // AppendLine or the destructor.
  for (int line = 0; line < lineCount_; ++line) {
    Cell* cells = lineCells(line);
    releaseTexts(cells);
    // Lines past the line count read as absent until they are appended again.
    cells[0].u = 0;
  }
  lineCount_ = 0;
}

int CKTABLE::AppendLine() {
  if (lineCount_ >= kMaxTableLines) FatalError("Cannot allocate KTABLE");
  const int line = lineCount_;
  Cell* cells = lineCells(line);
  releaseTexts(cells);  // a text written past the line count
  std::memset(static_cast<void*>(cells), 0, sizeof(Cell) * schema_->columnCount);
  cells[0].u = 1;
  lineCount_ = line + 1;
  return line;
}

void CKTABLE::DeleteLine(int line) {
  if (!blockOf(line)) FatalError("CKTABLE invalid access");
  Cell* cells = lineCells(line);
  releaseTexts(cells);
  cells[0].u = 0;
  if (line == lineCount_ - 1) --lineCount_;
}

std::uint32_t CKTABLE::IsLinePresent(int line) {
  if (!blockOf(line)) FatalError("CKTABLE invalid access");
  return lineCells(line)[0].u;
}

Cell& CKTABLE::CellAt(int line, int column) {
  checkColumn(column);
  if (!blockOf(line)) FatalError("CKTABLE invalid access");
  Cell* cells = lineCells(line);
  if (cells[0].u == 0) FatalError("KT recored was deteled");
  return cells[column];
}

Cell& CKTABLE::CellAtGrow(int line, int column) {
  checkColumn(column);
  if (line < 0) FatalError("CKTABLE underflow");
  return lineCells(line)[column];
}

void CKTABLE::SetItemData(int line, std::int32_t value, int column) {
  checkColumn(column);
  if (line < 0) FatalError("CKTABLE setidemdata underflow");
  // Writing a number into a type-8 cell would overwrite its pooled pointer, which a later release
  // would then hand to the pool.
  if (schema_->columns[column].type == kCellText) FatalError("CKTABLE invalid access");
  lineCells(line)[column].i = value;
}

void CKTABLE::SetText(int line, int column, const char* text) {
  Cell& cell = CellAtGrow(line, column);
  const int type = schema_->columns[column].type;
  const std::size_t length = text ? std::strlen(text) : 0;
  if (type == kCellShortText) {
    if (length > static_cast<std::size_t>(kMaxShortTextLength)) {
      FatalError("CKTable too long chars");
    }
    // Zeroing all 8 bytes first keeps the terminator: "ABC" is followed by five zero bytes.
    std::memset(cell.shortText, 0, sizeof cell.shortText);
    if (length) std::memcpy(cell.shortText, text, length);
    return;
  }
  // A number column has no text to free; treating it as one would hand a
  // number to the pool.
  if (type != kCellText) FatalError("CKTABLE text access to a number column");
  if (length > static_cast<std::size_t>(kMaxTextLength)) FatalError("CKTable too long str");
  // The old text goes back to the pool before the new one is stored; an empty text leaves the cell
  // null.
  if (cell.text) {
    PoolFree(cell.text);
    cell.text = nullptr;
  }
  if (length) cell.text = PoolStore(text);
}

const char* CKTABLE::GetText(int line, int column) {
  Cell& cell = CellAt(line, column);
  const int type = schema_->columns[column].type;
  if (type == kCellShortText) return cell.shortText;
  if (type != kCellText) FatalError("CKTABLE text access to a number column");
  return cell.text;
}

const char* CKTABLE::GetTextOrEmpty(int line, int column) {
  const char* text = GetText(line, column);
  return text ? text : "";
}

void CKTABLE::FreeText(int line, int column) {
  Cell& cell = CellAt(line, column);
  const int type = schema_->columns[column].type;
  if (type == kCellShortText) {
    // A cleared short text reads back as "", not null.
    std::memset(cell.shortText, 0, sizeof cell.shortText);
    return;
  }
  if (type != kCellText) FatalError("CKTABLE text access to a number column");
  if (cell.text) {
    PoolFree(cell.text);
    cell.text = nullptr;
  }
}

}  // namespace kv2
