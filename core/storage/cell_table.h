// CKTABLE: the generic in-memory table behind every data set of the program
// (clips, objects, streams, E-classes, clip directories, leap seconds) and
// its CSV file form.
//
// A table is a growing sequence of lines; every line has the fixed columns of
// the table's static TableSchema and every cell takes 8 bytes. Column 0 is the
// presence flag. Lines are addressed by index and are never compacted: a
// deleted line keeps its index, and iteration runs over every index below
// lineCount() and skips lines whose presence flag is 0. Lines live in blocks
// that never move, so a cell's address stays valid until the table is freed.
//
// Text cells (type 8) live in the string pool KCBUF; short texts (type 9) of
// up to 7 characters live inside the cell. A text cell holds either a pooled
// text or no text at all (an empty text is stored as none).
//
// Broken invariants (bad line or column, deleted line, over-long text) end
// the program through FatalError; only LoadCsv reports a damaged file as an
// ordinary message.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace kv2 {

// Cell type codes of ColumnDef::type.
constexpr int kCellNone = 0;       // a spare column, never read or written
constexpr int kCellInt = 1;        // signed 32-bit
constexpr int kCellFlag = 2;       // unsigned 32-bit, flags and check marks
constexpr int kCellMark = 3;       // unsigned 32-bit, multi-state marks
constexpr int kCellUnsigned = 4;   // unsigned 32-bit, presence flag and identifiers
constexpr int kCellInt64 = 5;      // 64-bit; the CSV form carries its low 32 bits
constexpr int kCellFloat = 6;      // 32-bit float
constexpr int kCellDouble = 7;     // 64-bit float; the CSV form is read as a float
constexpr int kCellText = 8;       // pooled text, up to 1023 characters
constexpr int kCellShortText = 9;  // up to 7 characters inside the cell

constexpr int kMaxTextLength = 1023;    // longest type-8 text
constexpr int kMaxShortTextLength = 7;  // longest type-9 text
constexpr int kMaxColumnNameLength = 31;

// LoadCsv modes.
constexpr int kCsvStrict = 0;     // version field first, texts begin with "_"
constexpr int kCsvCatalogue = 1;  // no version field, texts as they stand

struct ColumnDef {
  int type;          // kCell* code
  int saved;         // 1: in the CSV file and the XML records
  const char* name;  // CSV header (as "_name"), XML attribute, grid title
};

// One constant instance per table kind. A table starts with the schema's file
// name; the stream catalogue's table takes the name from the settings.
struct TableSchema {
  const char* fileName;
  std::uint32_t version;  // first field of every CSV data line
  int linesPerBlock;
  int columnCount;  // including column 0
  const ColumnDef* columns;
};


// The 8-byte cell. Which member is meaningful is decided by the column type.
union Cell {
  std::int32_t i;     // type 1
  std::uint32_t u;    // types 2, 3, 4
  std::int64_t l;     // type 5
  float f;            // type 6
  double d;           // type 7
  const char* text;   // type 8: pooled text or null for none
  char shortText[8];  // type 9: zero-terminated
};
static_assert(sizeof(Cell) == 8, "cells are 8 bytes");

// A run of linesPerBlock lines, followed in memory by its cells in line-major
// order. endLine is exclusive: the block holds endLine - linesPerBlock up to
// endLine - 1.
struct alignas(8) CellBlock {
  CellBlock* prev;
  CellBlock* next;
  int endLine;
  Cell* cells() { return reinterpret_cast<Cell*>(this + 1); }
};

class CKTABLE {
 public:
  CKTABLE(const CKTABLE&) = delete;
  CKTABLE& operator=(const CKTABLE&) = delete;

  // One past the highest line index in use; deleted lines inside count.
  int lineCount() const { return lineCount_; }
  const TableSchema& schema() const { return *schema_; }
  // The file the table is loaded from and saved to, in the program directory
  // (the schema's name unless replaced); damage messages name it.
  const std::string& fileName() const { return fileName_; }
  void setFileName(std::string fileName) { fileName_ = std::move(fileName); }
  int columnCount() const { return schema_->columnCount; }
  int columnType(int column) const;

  // Frees the texts of every line, then sets the line count to 0. The blocks
  // stay for reuse.
  void Clear();
  // Appends a present line with every other cell cleared; returns its index.
  int AppendLine();
  // Frees the line's texts and marks it deleted; removing the last line
  // lowers the line count by one (only that line).
  void DeleteLine(int line);
  // Cell 0 of the line, without a presence check (0 for a line past the line
  // count). Fatal when the line lies beyond the allocated blocks.
  std::uint32_t IsLinePresent(int line);

  // Checked access: fatal beyond the allocated blocks or on a deleted line.
  Cell& CellAt(int line, int column);
  // Growing access for writers: adds blocks as needed; no presence check.
  Cell& CellAtGrow(int line, int column);
  // Stores a 32-bit value through the growing access (grid bookkeeping).
  void SetItemData(int line, std::int32_t value, int column);

  // Text cells (types 8 and 9). SetText replaces the cell's text (growing
  // access); an empty or null text stores none. GetText returns null for
  // none; GetTextOrEmpty returns "" instead.
  void SetText(int line, int column, const char* text);
  const char* GetText(int line, int column);
  const char* GetTextOrEmpty(int line, int column);
  void FreeText(int line, int column);

  // Typed shortcuts: reads are checked, writes grow.
  std::int32_t GetInt(int line, int column) { return CellAt(line, column).i; }
  std::uint32_t GetUnsigned(int line, int column) { return CellAt(line, column).u; }
  float GetFloat(int line, int column) { return CellAt(line, column).f; }
  double GetDouble(int line, int column) { return CellAt(line, column).d; }
  void SetInt(int line, int column, std::int32_t value) { CellAtGrow(line, column).i = value; }
  void SetUnsigned(int line, int column, std::uint32_t value) {
    CellAtGrow(line, column).u = value;
  }
  void SetFloat(int line, int column, float value) { CellAtGrow(line, column).f = value; }
  void SetDouble(int line, int column, double value) { CellAtGrow(line, column).d = value; }

  // Appends the lines of a CSV table file (kCsvStrict or kCsvCatalogue).
  // Returns 1 when the whole file was read; 0 without a message when it
  // cannot be opened; 0 with the damage message when it is broken (the lines
  // read so far stay).
  int LoadCsv(const std::string& path, int mode);
  // The same from an open stream (the caller closes it).
  int LoadCsvStream(std::FILE* in, int mode);
  // Writes the header and every present line. The file is replaced whole or
  // not at all; on failure "Cannot write %s" is shown and 0 returned.
  int SaveCsv(const std::string& path);
  // Writes the CSV form to an open stream.
  void WriteCsv(std::FILE* out);

 private:
  explicit CKTABLE(const TableSchema* schema) : schema_(schema), fileName_(schema->fileName) {}
  ~CKTABLE();
  friend CKTABLE* CreateTable(const TableSchema& schema);
  friend void FreeTable(CKTABLE* table);

  CellBlock* blockOf(int line);  // null beyond the last block
  void addBlock();
  Cell* lineCells(int line);  // growing; line must be >= 0
  void checkColumn(int column) const;
  void releaseTexts(Cell* cells);
  int reportDamage(int column);

  const TableSchema* schema_;
  std::string fileName_;
  int lineCount_ = 0;
  CellBlock* firstBlock_ = nullptr;
  CellBlock* lastBlock_ = nullptr;
  std::vector<CellBlock*> blocks_;  // the same blocks by position, for direct lookup
};

// Creates an empty table with its first block. The schema must outlive it.
CKTABLE* CreateTable(const TableSchema& schema);
// Frees the table's texts, its blocks (last to first) and the table. Tables are
// freed before the string pool is reset (resetStringPool).
void FreeTable(CKTABLE* table);

}  // namespace kv2
