// The ground map: a land/water class grid in a gnomonic projection, read from
// a run-length coded .DAT file.
//
// File: a NUL-terminated 79-character header
// "Pellorin%8d,%8d,%8d,%8d,%8d,%8d,%8d,%8d" (width, height, centre longitude
// x 10000, centre latitude x 10000, angular half-width x 10000, three unused
// numbers), then the rows from the northern edge down, each run-length coded:
// a byte b gives class b >> 4; when bit 3 is set the run length minus 1 is
// ((b & 7) << 8) | next byte, else b & 7.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kv2 {

struct GroundMap {
  static constexpr int kMaxWidth = 8192;
  static constexpr int kMaxHeight = 4320;
  static constexpr int kMaxRowBytes = 7200;
  int cx = 0, cy = 0;
  double lng0 = 0, lat0 = 0;  // centre, degrees
  double halfWidthDeg = 0;    // angular distance from the centre to the left or right edge
  double s = 0;               // map pixels per unit of tan(angular distance); 0: no map
  std::vector<uint8_t> cls;   // cx x cy class values 0..15, row 0 the northern edge
};

// Reads a ground map file. On failure the map is left empty (s = 0) and the
// reason is reported: "Cannot Open GroundMap %s", "GroundMap Broken header %s",
// "GroundMap Broken CX,CY %s"; a row that overruns its width or its byte limit,
// or a file that ends early, fails without a message.
bool loadGroundMap(const std::string& path, GroundMap* map);

// The same on bytes already in memory; name is used in the messages.
bool parseGroundMap(const uint8_t* data, size_t size, const std::string& name, GroundMap* map);

// Map pixel (x right, y down from the northern edge) of a ground point
// (deg). Returns 1 when it falls on the map; points 90 degrees or more from
// the centre never do.
int projectGround(const GroundMap& map, double lngDeg, double latDeg, double* x, double* y);

// Ground point (deg) of a map pixel.
void unprojectGround(const GroundMap& map, double x, double y, double* lngDeg, double* latDeg);

// Class value under a ground point, or -1 when the point is off the map.
int groundClassAt(const GroundMap& map, double lngDeg, double latDeg);

}  // namespace kv2
