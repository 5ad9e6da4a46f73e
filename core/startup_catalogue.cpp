#include "core/startup_catalogue.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "core/storage/cell_table.h"
#include "core/storage/table_schemas.h"

namespace kv2 {

void completeStreamLine(CKTABLE& streams, int line, const SolarMonthTable& months, int year) {
  const std::pair<int, int> columns[] = {{StreamCol::md1, StreamCol::sol1},
                                         {StreamCol::md2, StreamCol::sol2},
                                         {StreamCol::mdp, StreamCol::solp}};
  for (const auto& [text, longitude] : columns) {
    int month = 0;
    int day = 0;
    // The date starts empty, so a failed conversion writes an empty text over any earlier value;
    // month 8 and day 3 give "08/03".
    char date[16] = "";
    if (dateFromSolarLongitude(months, year, streams.GetFloat(line, longitude), &month, &day))
      std::snprintf(date, sizeof date, "%02d/%02d", month, day);
    streams.SetText(line, text, date);
  }
}

void completeStreamCatalogue(CKTABLE& streams, const SolarMonthTable& months, int year) {
  if (streams.lineCount() == 0) return;
  for (int line = 1; line < streams.lineCount(); ++line) {
    if (!streams.IsLinePresent(line)) continue;
    completeStreamLine(streams, line, months, year);
    streams.SetUnsigned(line, StreamCol::in_use, 1);
  }
  streams.SetUnsigned(0, StreamCol::in_use, 1);
  streams.SetText(0, StreamCol::code, "spo");
  streams.SetText(0, StreamCol::name, "spo");
  streams.SetFloat(0, StreamCol::dsol, 0.0f);
  streams.SetFloat(0, StreamCol::dR, 0.0f);
}

}  // namespace kv2
