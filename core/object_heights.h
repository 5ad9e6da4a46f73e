// The heights of an object's first and last point, as the Height Setting
// dialog changes them: each change stores the height and places both points
// again over the ground from the clip's station; closing the dialog writes
// the clip's analysis record.
#pragma once

#include <string>

namespace kv2 {

struct AppState;

// Heights the dialog accepts, km.
inline constexpr int kMinObjectHeightKm = 1;
inline constexpr int kMaxObjectHeightKm = 10000;

// What the dialog shows of object row `row`.
struct ObjectEnds {
  double h1 = 0, h2 = 0;    // km
  double ev1 = 0, ev2 = 0;  // degrees
  double lng1 = 0, lat1 = 0, dist1 = 0, gd1 = 0;
  double lng2 = 0, lat2 = 0, dist2 = 0, gd2 = 0;
  double slopeDeg = 0;  // asin((h1 - h2) / len); 0 when len is 1 km or less
};
ObjectEnds objectEnds(AppState& state, int row);

// The dialog's lines: "Pos1 ev=..", "lng=.. lat=.., D=..km, GD=..km " for
// the first point, and the same with the slope for the last.
std::string firstPointText(const ObjectEnds& ends);
std::string lastPointText(const ObjectEnds& ends);
std::string elevationText(int which, const ObjectEnds& ends);

// Sets the height of the first (which = 1) or last (2) point of object row
// `row` and places both points again. False, with nothing changed, for a
// row that is no object or a height outside 1 to 10,000 km.
bool setObjectHeight(AppState& state, int row, int which, double km);

}  // namespace kv2
