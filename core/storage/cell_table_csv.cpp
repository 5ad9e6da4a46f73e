// The CSV form of a cell table: a header line "_Version,_col,..." and one
// line per present table line, "version,cell,cell,...", without quoting.
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "core/storage/cell_table.h"
#include "core/storage/cell_table_scan.h"
#include "core/storage/messages.h"
#include "core/storage/whole_file_writer.h"

namespace kv2 {

namespace {

constexpr int kLineBuffer = 1024;          // a longer line arrives in pieces
constexpr std::size_t kMaxCsvText = 1022;  // longest text field a piece can hold

// Files written on other systems end their lines with "\r\n"; the line ends
// the same either way.
void dropCarriageReturn(char* piece) {
  const std::size_t length = std::strlen(piece);
  if (length >= 2 && piece[length - 2] == '\r' && piece[length - 1] == '\n') {
    piece[length - 2] = '\n';
    piece[length - 1] = '\0';
  }
}

// Length of a text field: up to the next comma, line feed or end.
std::size_t textFieldLength(const char* field) { return std::strcspn(field, ",\n"); }

}  // namespace

int CKTABLE::reportDamage(int column) {
  ShowMessage("%s was broken\n line=%d,row=%d\nPlease Stop and check", fileName_.c_str(),
              lineCount_, column);
  return 0;
}

int CKTABLE::LoadCsv(const std::string& path, int mode) {
  std::FILE* in = std::fopen(path.c_str(), "r");
  if (!in) return 0;  // a missing file leaves the table as it is
  const int result = LoadCsvStream(in, mode);
  std::fclose(in);
  return result;
}

int CKTABLE::LoadCsvStream(std::FILE* in, int mode) {
  const bool catalogue = mode == kCsvCatalogue;
  char piece[kLineBuffer];
  if (!std::fgets(piece, sizeof piece, in)) return reportDamage(0);  // no header

  while (std::fgets(piece, sizeof piece, in)) {
    dropCarriageReturn(piece);
    const char* position = piece;
    if (!catalogue) {
      std::uint32_t version;
      // No column has been read yet; the damage names column 0.
      if (!scanUnsigned(position, &version) || version != schema_->version) {
        return reportDamage(0);
      }
    }
    const int line = AppendLine();
    for (int column = 1; column < schema_->columnCount; ++column) {
      const ColumnDef& def = schema_->columns[column];
      if (!def.saved) continue;
      // The catalogue's first file field is column 3 (columns 1 and 2 are
      // the table's own), read from the current position.
      if (!(catalogue && column == 3)) {
        const char* comma = std::strchr(position, ',');
        if (!comma) continue;
        position = comma + 1;
      }
      if (*position == ',' || *position == '\0') continue;  // empty field: cell stays cleared

      Cell& cell = CellAtGrow(line, column);
      switch (def.type) {
        case kCellInt: {
          if (!scanInt(position, &cell.i)) return reportDamage(column);
          break;
        }
        case kCellInt64: {
          std::int32_t low;
          if (!scanInt(position, &low)) return reportDamage(column);
          cell.l = static_cast<std::int64_t>(static_cast<std::uint32_t>(low));
          break;
        }
        case kCellFlag:
        case kCellMark:
        case kCellUnsigned: {
          if (!scanUnsigned(position, &cell.u)) return reportDamage(column);
          break;
        }
        case kCellFloat: {
          if (!scanFloat(position, &cell.f)) return reportDamage(column);
          break;
        }
        case kCellDouble: {
          float value;
          if (!scanFloat(position, &value)) return reportDamage(column);
          cell.d = value;
          break;
        }
        case kCellText: {
          const char* start = position;
          if (!catalogue) {
            if (*start != '_') return reportDamage(column);
            ++start;
          }
          const std::size_t length = textFieldLength(start);
          if (length > kMaxCsvText) return reportDamage(column);
          char text[kLineBuffer];
          std::memcpy(text, start, length);
          text[length] = '\0';
          SetText(line, column, text);
          break;
        }
        case kCellShortText: {
          if (*position != '_') return reportDamage(column);
          const char* start = position + 1;
          const std::size_t length = textFieldLength(start);
          if (length > static_cast<std::size_t>(kMaxShortTextLength)) {
            return reportDamage(column);
          }
          char text[kMaxShortTextLength + 1];
          std::memcpy(text, start, length);
          text[length] = '\0';
          SetText(line, column, text);
          break;
        }
        default:
          break;  // a column without a type holds nothing
      }
    }
  }
  return 1;
}

void CKTABLE::WriteCsv(std::FILE* out) {
  ScopedClassicNumbers classic;
  std::fputs("_Version", out);
  for (int column = 1; column < schema_->columnCount; ++column) {
    if (schema_->columns[column].saved) std::fprintf(out, ",_%s", schema_->columns[column].name);
  }
  std::fputs("\n", out);

  for (int line = 0; line < lineCount_; ++line) {
    if (!IsLinePresent(line)) continue;
    std::fprintf(out, "%u", schema_->version);
    for (int column = 1; column < schema_->columnCount; ++column) {
      const ColumnDef& def = schema_->columns[column];
      if (!def.saved) continue;
      const Cell& cell = CellAt(line, column);
      switch (def.type) {
        case kCellInt:
          std::fprintf(out, ",%d", cell.i);
          break;
        case kCellFlag:
        case kCellMark:
        case kCellUnsigned:
          std::fprintf(out, ",%u", cell.u);
          break;
        case kCellInt64:
          std::fprintf(out, ",%d", static_cast<std::int32_t>(static_cast<std::uint32_t>(cell.l)));
          break;
        case kCellFloat:
          std::fprintf(out, ",%f", static_cast<double>(cell.f));
          break;
        case kCellDouble:
          std::fprintf(out, ",%f", cell.d);
          break;
        case kCellText:
          std::fprintf(out, ",_%s", cell.text ? cell.text : "");
          break;
        case kCellShortText:
          std::fprintf(out, ",_%.7s", cell.shortText);
          break;
        default:
          std::fputs(",", out);  // keeps the fields under their header names
          break;
      }
    }
    std::fputs("\n", out);
  }
}

int CKTABLE::SaveCsv(const std::string& path) {
  WholeFileWriter writer;
  if (writer.open(path)) {
    WriteCsv(writer.file());
    if (writer.commit()) return 1;
  }
  ShowMessage("Cannot write %s", path.c_str());
  return 0;
}

}  // namespace kv2
