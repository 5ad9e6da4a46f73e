// The object CSV ("MakeOBJ csv"): the listed clips and their objects, one
// line per object, made of exactly the columns shown in the utility page's
// clip grid and object grid.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace kv2 {

struct ReportsLayerState;

// Writes the header and one line per object of the listed clip lines (in
// list order, each clip's objects in chain order).
void writeObjectCsvLines(std::FILE* out, ReportsLayerState& state,
                         const std::vector<int>& listedClips, const std::vector<int>& clipColumns,
                         const std::vector<int>& objectColumns);

// "OBJ<yyyymmdd>.csv" with the date of the selected clip (the clip time
// when none is selected).
std::string objectCsvFileName(ReportsLayerState& state);

// Proposes the name in AP.outdir, asks for the file ("Save OBJ csv"), asks
// before overwriting and writes the file whole with the shown columns of
// "KC5" and "KO5". Nothing happens for an empty list. Returns 1 when written.
int WriteObjectCsv(ReportsLayerState& state, const std::vector<int>& listedClips);

// The clip lines of the clip table in table order (the list when no
// utility page lists them).
std::vector<int> presentClipLines(ReportsLayerState& state);

}  // namespace kv2
