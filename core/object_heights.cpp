/*
 * Reads an object's two end points from the object table for the height dialog, formats them as
 * the dialog's lines, and writes a new end height back. setObjectHeight stores the height in h1 or
 * h2 and then places both points again with placePoint from the clip's sky. A later objectEnds
 * call therefore reads the positions that follow from the new height.
 */
#include "core/object_heights.h"

#include <cmath>
#include <cstdio>

#include "analysis/classification_ops.h"
#include "analysis/trajectory.h"
#include "core/app_state.h"
#include "core/storage/cell_table.h"
#include "core/storage/table_schemas.h"

namespace kv2 {

namespace {

// 180 / pi.
constexpr double kDegreesPerRadian = 57.29577951308232;

bool isObject(AppState& state, int row) {
  return state.objects && row >= 0 && row < state.objects->lineCount() &&
         state.objects->IsLinePresent(row);
}

// Always passes five doubles; printf ignores those the pattern does not use. Output longer than
// 159 characters is cut off.
std::string format(const char* pattern, double a, double b, double c, double d, double e = 0) {
  char text[160];
  std::snprintf(text, sizeof text, pattern, a, b, c, d, e);
  return text;
}

}  // namespace

ObjectEnds objectEnds(AppState& state, int row) {
  ObjectEnds ends;
  if (!isObject(state, row)) return ends;
  CKTABLE& o = *state.objects;
  ends.h1 = o.GetFloat(row, ObjCol::h1);
  ends.h2 = o.GetFloat(row, ObjCol::h2);
  ends.ev1 = o.GetFloat(row, ObjCol::ev1);
  ends.ev2 = o.GetFloat(row, ObjCol::ev2);
  ends.lng1 = o.GetFloat(row, ObjCol::lng1);
  ends.lat1 = o.GetFloat(row, ObjCol::lat1);
  ends.dist1 = o.GetFloat(row, ObjCol::dist1);
  ends.gd1 = o.GetFloat(row, ObjCol::gd1);
  ends.lng2 = o.GetFloat(row, ObjCol::lng2);
  ends.lat2 = o.GetFloat(row, ObjCol::lat2);
  ends.dist2 = o.GetFloat(row, ObjCol::dist2);
  ends.gd2 = o.GetFloat(row, ObjCol::gd2);
  const double len = o.GetFloat(row, ObjCol::len);
  // A length of 1 km or less leaves slopeDeg at 0. Example: h1 100, h2 80 and len 40 give a ratio
  // of 0.5 and a slope of 30 degrees.
  if (len > 1.0) {
    // A length shorter than the height difference would leave asin's range.
    const double ratio = std::fmax(-1.0, std::fmin(1.0, (ends.h1 - ends.h2) / len));
    ends.slopeDeg = std::asin(ratio) * kDegreesPerRadian;
  }
  return ends;
}

std::string firstPointText(const ObjectEnds& e) {
  return format("lng=%.4f lat=%.4f, D=%.1fkm, GD=%.1fkm ", e.lng1, e.lat1, e.dist1, e.gd1);
}

std::string lastPointText(const ObjectEnds& e) {
  // The value printed after "ev@1 =" is slopeDeg.
  return format("lng=%.4f lat=%.4f, D=%.1fkm, GD=%.1fkm  (ev@1 = %.1f)", e.lng2, e.lat2, e.dist2,
                e.gd2, e.slopeDeg);
}

std::string elevationText(int which, const ObjectEnds& e) {
  char text[48];
  // Any which other than 1 shows ev2.
  std::snprintf(text, sizeof text, "Pos%d ev=%.2f", which, which == 1 ? e.ev1 : e.ev2);
  return text;
}

bool setObjectHeight(AppState& state, int row, int which, double km) {
  if (!isObject(state, row) || (which != 1 && which != 2)) return false;
  // Written as a negated range test, so a NaN height fails too.
  if (!(km >= kMinObjectHeightKm && km <= kMaxObjectHeightKm)) return false;
  CKTABLE& o = *state.objects;
  o.SetFloat(row, which == 1 ? ObjCol::h1 : ObjCol::h2, static_cast<float>(km));
  const ClipSky sky = clipSky(state);
  // Both ends are placed again, whichever height changed, from the same sky with
  // default-constructed PointHeights.
  const PointHeights heights;
  placePoint(o, row, 1, sky, heights);
  placePoint(o, row, 2, sky, heights);
  return true;
}

}  // namespace kv2
