// Engine-side column lists of the utility page's clip grid ("KC5") and object
// grid ("KO5"): which table column each grid column shows and whether it is
// shown by default. The object CSV is made of the shown columns; the grids
// themselves use the same lists.
#pragma once

#include <span>
#include <vector>

namespace kv2 {

struct Settings;

struct GridColumn {
  int column;  // table column
  int shown;   // 1: shown by default
  int width;   // pixels
};

std::span<const GridColumn> utilityClipGridColumns();    // "KC5", clip table
std::span<const GridColumn> utilityObjectGridColumns();  // "KO5", object table

// The table columns a grid shows, in display order: the layout stored in
// the settings under layoutName decides for the columns it covers, the
// defaults for the rest.
std::vector<int> shownGridColumns(const Settings& settings, const char* layoutName,
                                  std::span<const GridColumn> columns);

}  // namespace kv2
