/*
 * Writes the object CSV. It starts with one header line naming the chosen clip columns and object
 * columns. For each listed clip it then writes one line per object in the clip's chain, with the
 * clip's cells first and the object's cells after them. WriteObjectCsv gets the path from the save
 * dialog, takes the columns from the stored grid layouts, and reports success only when the writer
 * commits.
 */
#include "reports/object_csv.h"

#include "core/storage/cell_table.h"
#include "core/storage/cell_table_scan.h"
#include "core/storage/messages.h"
#include "core/storage/table_schemas.h"
#include "core/storage/whole_file_writer.h"
#include "reports/export_common.h"
#include "reports/grid_columns.h"
#include "reports/reports_layer_state.h"

namespace kv2 {

namespace {

// The flag first is shared across both header calls, so the object names follow the clip names
// with a single comma between them. Text columns get a leading space in their name, matching the "
// " lead that their cells get.
void writeHeaderNames(std::FILE* out, const TableSchema& schema, const std::vector<int>& columns,
                      bool& first) {
  for (int column : columns) {
    const ColumnDef& def = schema.columns[column];
    std::fprintf(out, "%s%s%s", first ? "" : ",", def.type == kCellText ? " " : "",
                 def.name ? def.name : "");
    first = false;
  }
}

void writeCells(std::FILE* out, CKTABLE& table, int line, const std::vector<int>& columns,
                bool& first) {
  for (int column : columns) {
    if (!first) std::fputc(',', out);
    first = false;
    // Each cell is read according to its column type. Texts go through csvField, so a comma or
    // quote in a name cannot shift the columns.
    const Cell& cell = table.CellAt(line, column);
    switch (table.columnType(column)) {
      case kCellInt:
        std::fprintf(out, "%d", cell.i);
        break;
      case kCellInt64:
        std::fprintf(out, "%d", static_cast<int>(cell.l));
        break;
      case kCellFloat:
        std::fprintf(out, "%f", static_cast<double>(cell.f));
        break;
      case kCellDouble:
        std::fprintf(out, "%f", cell.d);
        break;
      case kCellText:
      case kCellShortText:
        std::fputs(csvField(table.GetTextOrEmpty(line, column), " ").c_str(), out);
        break;
      default:
        // Any other column type prints the cell's unsigned member.
        std::fprintf(out, "%u", cell.u);
    }
  }
}

}  // namespace

void writeObjectCsvLines(std::FILE* out, ReportsLayerState& state,
                         const std::vector<int>& listedClips, const std::vector<int>& clipColumns,
                         const std::vector<int>& objectColumns) {
  ScopedClassicNumbers classic;
  CKTABLE& clips = *state.clips;
  CKTABLE& objs = *state.objects;
  bool first = true;
  writeHeaderNames(out, clips.schema(), clipColumns, first);
  writeHeaderNames(out, objs.schema(), objectColumns, first);
  std::fprintf(out, "\n");
  for (int clip : listedClips) {
    // A clip line that is out of range or no longer present is skipped and gives no output line.
    if (clip < 0 || clip >= clips.lineCount() || !clips.IsLinePresent(clip)) continue;
    // A chain can hold no more objects than the table has lines.
    int steps = 0;
    // steps may reach lineCount, so a chain that loops back on itself ends after at most lineCount
    // + 1 lines instead of running on.
    for (int line = clips.GetInt(clip, ClipCol::oline);
         line >= 0 && line < objs.lineCount() && objs.IsLinePresent(line) &&
         steps <= objs.lineCount();
         line = objs.GetInt(line, ObjCol::olinenext), ++steps) {
      // first is reset for every row, so each row starts without a comma.
      first = true;
      writeCells(out, clips, clip, clipColumns, first);
      writeCells(out, objs, line, objectColumns, first);
      std::fprintf(out, "\n");
    }
  }
}

std::string objectCsvFileName(ReportsLayerState& state) {
  int y = state.astro.clipTime.year, mo = state.astro.clipTime.month, d = state.astro.clipTime.day;
  const int clip = state.currentClip;
  // The date of a present current clip overrides the clip time from the astro state.
  if (clip >= 0 && clip < state.clips->lineCount() && state.clips->IsLinePresent(clip)) {
    y = state.clips->GetInt(clip, ClipCol::y);
    mo = state.clips->GetInt(clip, ClipCol::mo);
    d = state.clips->GetInt(clip, ClipCol::d);
  }
  char name[64];
  std::snprintf(name, sizeof name, "OBJ%04d%02d%02d.csv", y, mo, d);
  return name;
}

std::vector<int> presentClipLines(ReportsLayerState& state) {
  std::vector<int> lines;
  // Deleted lines are skipped, and the lines that remain keep their table indices.
  for (int line = 0; line < state.clips->lineCount(); ++line)
    if (state.clips->IsLinePresent(line)) lines.push_back(line);
  return lines;
}

int WriteObjectCsv(ReportsLayerState& state, const std::vector<int>& listedClips) {
  // An empty list returns before any dialog is shown.
  if (listedClips.empty()) return 0;
  const std::string path = chooseExportPath(
      "Save OBJ csv", "*.csv", joinOutputPath(state.settings.outdir, objectCsvFileName(state)));
  // An empty path means the dialog was cancelled or overwriting was declined.
  if (path.empty()) return 0;
  WholeFileWriter writer;
  if (!writer.open(path)) {
    ShowMessage("Cannot open %s", path.c_str());
    return 0;
  }
  writeObjectCsvLines(writer.file(), state, listedClips,
                      shownGridColumns(state.settings, "KC5", utilityClipGridColumns()),
                      shownGridColumns(state.settings, "KO5", utilityObjectGridColumns()));
  // A failed commit is reported with the same message as a failed open.
  if (!writer.commit()) {
    ShowMessage("Cannot open %s", path.c_str());
    return 0;
  }
  return 1;
}

}  // namespace kv2
