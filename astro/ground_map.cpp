/*
 * Reads run-length coded ground maps into a class grid and converts between ground coordinates and
 * map pixels by a gnomonic projection centred on lng0 and lat0. loadGroundMap reads at most the
 * largest size the format allows and passes the bytes to parseGroundMap. The parser checks the
 * header, decodes each row with decodeRow, and replaces the cleared map only when every row
 * decodes. Its scale s, derived from the half-width, is what projectGround, unprojectGround and
 * groundClassAt work from, and s = 0 marks an empty map.
 */
#include "astro/ground_map.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "astro/angles.h"
#include "core/storage/messages.h"

namespace kv2 {

namespace {

constexpr size_t kHeaderLength = 79;

void clearMap(GroundMap* map) { *map = GroundMap{}; }

// Decodes one run-length coded row into out[0..cx); returns the bytes used,
// or 0 when the row overruns its width, its byte limit or the data.
size_t decodeRow(const uint8_t* data, size_t size, int cx, uint8_t* out) {
  size_t pos = 0;
  int filled = 0;
  while (filled < cx) {
    // pos counts only this row's bytes, so no row may use more than kMaxRowBytes.
    if (pos >= size || pos >= GroundMap::kMaxRowBytes) return 0;
    const uint8_t b = data[pos++];
    // For example, 0x25 gives class 2 for 6 pixels, and 0x2A followed by 0x10 gives class 2 for
    // 529 pixels.
    int run = b & 7;
    if (b & 8) {
      if (pos >= size) return 0;
      run = (run << 8) | data[pos++];
    }
    run += 1;
    // A run may not spill past the row's width.
    if (run > cx - filled) return 0;
    std::memset(out + filled, b >> 4, static_cast<size_t>(run));
    filled += run;
  }
  return pos;
}

}  // namespace

bool parseGroundMap(const uint8_t* data, size_t size, const std::string& name, GroundMap* map) {
  clearMap(map);
  // The header must end in a NUL at exactly offset 79, looked for within the first 8192 bytes.
  const void* nul = std::memchr(data, 0, size < 8192 ? size : 8192);
  if (!nul || static_cast<const uint8_t*>(nul) - data != static_cast<long>(kHeaderLength)) {
    ShowMessage("GroundMap Broken header %s", name.c_str());
    return false;
  }
  char header[kHeaderLength + 1];
  // The copy includes the NUL, so sscanf reads a terminated string.
  std::memcpy(header, data, kHeaderLength + 1);
  int cx, cy, lng, lat, f, u1, u2, u3;
  // f must lie in 1..899999, a half-width under 90 degrees, so the tangent below is finite and
  // positive.
  if (std::sscanf(header, "Pellorin%8d,%8d,%8d,%8d,%8d,%8d,%8d,%8d", &cx, &cy, &lng, &lat, &f, &u1,
                  &u2, &u3) != 8 ||
      f <= 0 || f >= 900000) {
    ShowMessage("GroundMap Broken header %s", name.c_str());
    return false;
  }
  if (cx > GroundMap::kMaxWidth || cy > GroundMap::kMaxHeight || cx <= 0 || cy <= 0) {
    ShowMessage("GroundMap Broken CX,CY %s", name.c_str());
    return false;
  }
  GroundMap loaded;
  loaded.cx = cx;
  loaded.cy = cy;
  // Header values are ten-thousandths of a degree: 356789 becomes 35.6789.
  loaded.lng0 = lng / 10000.0;
  loaded.lat0 = lat / 10000.0;
  loaded.halfWidthDeg = f / 10000.0;
  loaded.cls.resize(static_cast<size_t>(cx) * cy);
  size_t pos = kHeaderLength + 1;
  for (int row = 0; row < cy; ++row) {
    const size_t used =
        decodeRow(data + pos, size - pos, cx, loaded.cls.data() + static_cast<size_t>(row) * cx);
    // A bad row returns with the map still cleared.
    if (used == 0) return false;
    pos += used;
  }
  // cx / 2 is integer division; cx 1000 and a 45-degree half-width give s = 500.
  loaded.s = (cx / 2) / std::tan(loaded.halfWidthDeg * kDegToRad);
  *map = std::move(loaded);
  return true;
}

bool loadGroundMap(const std::string& path, GroundMap* map) {
  clearMap(map);
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    ShowMessage("Cannot Open GroundMap %s", path.c_str());
    return false;
  }
  // The largest map the format allows: every row at its byte limit.
  constexpr size_t kMaxFileBytes =
      kHeaderLength + 1 + static_cast<size_t>(GroundMap::kMaxHeight) * GroundMap::kMaxRowBytes;
  in.seekg(0, std::ios::end);
  const std::streamoff fileSize = in.tellg();
  in.seekg(0, std::ios::beg);
  std::vector<uint8_t> bytes;
  // At most kMaxFileBytes are read, so anything past that size is ignored.
  bytes.resize(fileSize > 0 ? std::min(static_cast<size_t>(fileSize), kMaxFileBytes) : 0);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Trims to the bytes actually read, so a short file makes the parser fail on its truncated rows.
  bytes.resize(static_cast<size_t>(in.gcount()));
  return parseGroundMap(bytes.data(), bytes.size(), path, map);
}

int projectGround(const GroundMap& map, double lngDeg, double latDeg, double* x, double* y) {
  const double phi0 = map.lat0 * kDegToRad, phi = latDeg * kDegToRad;
  const double dl = (lngDeg - map.lng0) * kDegToRad;
  // cosC is the cosine of the point's angular distance c from the map centre.
  const double cosC =
      std::sin(phi0) * std::sin(phi) + std::cos(phi0) * std::cos(phi) * std::cos(dl);
  const double sinC = std::sqrt(std::max(0.0, 1.0 - cosC * cosC));
  if (cosC <= 0.0) {
    // No gnomonic image on this side of the globe.
    *x = *y = -1.0;
    return 0;
  }
  // rho is s times tan c, the point's pixel distance from the centre.
  const double rho = map.s * sinC / cosC;
  // Within 0.1 pixel the point is put at the centre, avoiding a division by sinC near zero.
  if (rho <= 0.1) {
    *x = map.cx / 2;
    *y = map.cy / 2;
  } else {
    *x = map.cx / 2.0 + rho * std::cos(phi) * std::sin(dl) / sinC;
    *y = map.cy / 2.0 - rho * (std::sin(phi) - std::sin(phi0) * cosC) / (std::cos(phi0) * sinC);
  }
  return (*x >= 0 && *x < map.cx && *y >= 0 && *y < map.cy) ? 1 : 0;
}

void unprojectGround(const GroundMap& map, double x, double y, double* lngDeg, double* latDeg) {
  const double dy = map.cy / 2.0 - y, dx = x - map.cx / 2.0;
  // alpha is the bearing from north; when dy is within 0.1 it is taken as due east or due west.
  double alpha = std::fabs(dy) <= 0.1 ? (dx >= 0 ? kPi / 2 : -kPi / 2) : std::atan2(dx, dy);
  // Inverts rho = s tan c.
  const double c = map.s > 0 ? std::atan(std::sqrt(dx * dx + dy * dy) / map.s) : 0.0;
  const double phi0 = map.lat0 * kDegToRad;
  const double phi = std::asin(std::clamp(
      std::sin(phi0) * std::cos(c) + std::cos(phi0) * std::sin(c) * std::cos(alpha), -1.0, 1.0));
  const double cosPhi = std::cos(phi);
  // Near a pole the longitude offset is taken as 0.
  double dl = cosPhi > 1e-15
                  ? std::asin(std::clamp(std::sin(c) * std::sin(alpha) / cosPhi, -1.0, 1.0))
                  : 0.0;
  double lng = map.lng0 + dl * kRadToDeg;
  // Longitude is wrapped only when it overshoots on the side opposite the centre's sign.
  if (lng > 180.0 && map.lng0 < 0) lng -= 360.0;
  if (lng < -180.0 && map.lng0 > 0) lng += 360.0;
  *lngDeg = lng;
  *latDeg = phi * kRadToDeg;
}

int groundClassAt(const GroundMap& map, double lngDeg, double latDeg) {
  if (map.s <= 0 || map.cls.empty()) return -1;
  double x, y;
  if (!projectGround(map, lngDeg, latDeg, &x, &y)) return -1;
  // A return of 1 from projectGround means 0 <= x < cx and 0 <= y < cy, so truncating stays inside
  // the grid.
  const int ix = static_cast<int>(x), iy = static_cast<int>(y);
  return map.cls[static_cast<size_t>(iy) * map.cx + ix];
}

}  // namespace kv2
