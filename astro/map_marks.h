// Map marks drawn over the ground map: lines "MA01,kind,longitude,latitude".
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace kv2 {

struct MapMark {
  int kind = 0;  // 1: a point, 2: a larger mark; 0: nothing (a line that is not a mark)
  double lng = 0, lat = 0;
};

struct MapMarks {
  static constexpr int kMaxEntries = 99999;
  static constexpr int kMaxLineLength = 255;
  // One entry per line read, in file order; lines that are not marks keep
  // kind 0. The list replaces whatever an earlier file left.
  std::vector<MapMark> entries;
};

// Reads marks from an open file: each line (up to 255 characters, longer
// lines are cut) takes the next entry, up to 99,999; a line beginning with
// "MA01" is read from its sixth character as "%d,%f,%f" (kind, longitude,
// latitude). Returns the number of entries.
int loadMapMarks(std::FILE* file, MapMarks* marks);

// Opens and reads a marks file; an unopenable file reports
// "Cannot Open Add Map %s" and leaves no marks. Returns the number of entries.
int loadMapMarksFile(const std::string& path, MapMarks* marks);

}  // namespace kv2
