// The display of the ground map: a window of Wd x Hd display pixels over the
// map's gnomonic projection, zoomed and centred on a ground point.
//
// f = 10 / zoom map pixels make one display pixel; the view centre projects
// to the map pixel (xc, yc), which sits at the display centre. Display rows
// count from the top, like map rows.
#pragma once

#include "astro/ground_map.h"

namespace kv2 {

struct GroundView {
  int width = 0, height = 0;            // display pixels
  double f = 2.5;                       // map pixels per display pixel
  double centreLng = 0, centreLat = 0;  // view centre, degrees
  double xc = 0, yc = 0;                // its map pixel
};

// The view of map for a display of width x height, zoom (display pixels per
// 10 map pixels) and offsets of the view centre from the map centre (deg).
GroundView makeGroundView(const GroundMap& map, int width, int height, double zoom,
                          double offsetLngDeg, double offsetLatDeg);

// Map pixel -> display pixel (x right, y down from the top edge).
void mapToDisplay(const GroundView& view, double mapX, double mapY, double* x, double* y);
// Display pixel -> map pixel.
void displayToMap(const GroundView& view, double x, double y, double* mapX, double* mapY);

// Display pixel of a ground point (deg). Returns 1 when it lies on the
// display, 0 when it projects off the display, -1 when it has no image (90
// degrees or more from the map centre; x and y are then meaningless).
int groundToDisplay(const GroundMap& map, const GroundView& view, double lngDeg, double latDeg,
                    double* x, double* y);

// Ground point (deg) under a display pixel.
void displayToGround(const GroundMap& map, const GroundView& view, double x, double y,
                     double* lngDeg, double* latDeg);

}  // namespace kv2
