// The object rows of a clip in the object table: a chain that starts at the
// clip's oline and follows each row's olinenext.
#pragma once

#include "analysis/trail_positions.h"
#include "core/storage/cell_table.h"

namespace kv2 {

// Deletes every object row of the clip's chain and sets its oline to -1.
// Returns the number of rows deleted. A chain that loops or leaves the table
// is cut where it does (with a message) instead of being followed further.
int removeObjectChain(CKTABLE& objects, CKTABLE& clips, int clipLine);

// Appends an object row for a measured trail, chained after the clip's last
// object row, with the trail's geometric and timing columns, the values not
// computed yet (-1, -999 for ground positions) and disp 1. Returns its line.
int appendObjectRow(CKTABLE& objects, CKTABLE& clips, int clipLine, const TrailRow& row);

}  // namespace kv2
