// The trail map's picture: a sky chart in the gnomonic projection with the
// equatorial grid, catalogue stars, the ecliptic with the apex and the
// anti-helion point, the displayed objects' trails with their backward
// extensions and radiants, and the radiants of the streams active at the
// chart's date with their circles. Drawn from scratch at every paint.
#pragma once

#include <string>
#include <vector>

#include "astro/sky_chart.h"
#include "core/storage/frame_image.h"
#include "views/map_canvas.h"

namespace kv2 {

struct AppState;

// The ecliptic of one year: one point (ra, dec) per day, rebuilt when the
// year changes.
struct EclipticPoints {
  int year = -1;
  std::vector<double> ra, dec;
};

// What the page and the Plot page choose for the chart.
struct TrailMapChoices {
  int dayOffset = 0;             // "+d": days added to the clip date for the stream activity
  std::vector<int> streamOrder;  // stream lines in the Plot page's list order (empty: table order)
  int selectedStream = -1;       // drawn white
  bool clickShown = false;       // the clicked point, in chart pixels (y up)
  double clickX = 0, clickY = 0;
};

struct TrailMapPicture {
  FrameImage image;
  std::vector<MapLabel> labels;
  SkyChart chart;
  double solarLongitude = 0;  // of the chart's date, day offset included
  int trailsDrawn = 0;
  int streamsDrawn = 0;
  EclipticPoints ecliptic;  // kept between paints
};

// Symbols by type 1..14 at chart pixel (x, y up); other types draw nothing.
void drawSymbol(FrameImage& image, const SkyChart& chart, int type, int x, int y, Bgr colour);

// The symbol type of a star of magnitude m: max(1, truncate(5 - m)).
int starSymbol(double magnitude);

// Paints the chart for a picture of width x height.
void PaintTrailMap(AppState& state, const TrailMapChoices& choices, int width, int height,
                   TrailMapPicture* picture);

// The colour a stream is drawn in on the chart, or false for none: from
// the "st*" / "st+" switches, its display flag, member count and activity.
bool streamColour(bool stStar, bool stPlus, bool disp, int members, bool active, Bgr* colour);

}  // namespace kv2
