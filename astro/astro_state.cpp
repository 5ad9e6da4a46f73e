/*
 * Copies the present lines of the loaded leap-second table, in line order, into LeapSecondRow
 * values: the Y, M, D and LS columns as integers and dls as a float. Absent lines are skipped.
 */
#include "astro/astro_state.h"

#include "core/storage/cell_table.h"
#include "core/storage/table_schemas.h"

namespace kv2 {

std::vector<LeapSecondRow> leapSecondRowsFromTable(CKTABLE& table) {
  std::vector<LeapSecondRow> rows;
  for (int line = 0; line < table.lineCount(); ++line) {
    if (!table.IsLinePresent(line)) continue;
    rows.push_back(LeapSecondRow{table.GetInt(line, LeapCol::Y), table.GetInt(line, LeapCol::M),
                                 table.GetInt(line, LeapCol::D), table.GetInt(line, LeapCol::LS),
                                 table.GetFloat(line, LeapCol::dls)});
  }
  return rows;
}

}  // namespace kv2
