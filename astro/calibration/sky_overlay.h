// Drawing over the displayed 24-bit image: catalogue stars where the camera
// profile puts them, the horizontal and equatorial grids, points, crosses and
// lines. The image's size is its header's width and height (IF.cx x IF.cy);
// nothing is ever written outside it.
#pragma once

#include <cstdint>

#include "astro/calibration/calibration_layer_state.h"
#include "astro/calibration/star_catalogue.h"
#include "astro/lens_model.h"
#include "astro/precession.h"
#include "core/storage/camera_profile.h"

namespace kv2 {

// Overlay colours by code 0..8, as (red, green, blue).
struct OverlayColour {
  uint8_t red, green, blue;
};
inline constexpr OverlayColour kOverlayColours[] = {
    {0, 0, 0},     {255, 255, 255}, {200, 200, 200}, {150, 150, 150}, {100, 100, 100},
    {255, 255, 0}, {200, 200, 0},   {0, 255, 255},   {0, 200, 200}};
inline constexpr int kOverlayColourCount = 9;

// What a projection of the sky into the image needs: the camera profile with
// its lens tables (built for the image width), and for equatorial
// coordinates the clip time and the station latitude.
struct SkyProjection {
  const CameraProfile* profile = nullptr;
  LensTables* lens = nullptr;
  PrecessionMatrix* precession = nullptr;
  double mjdTt = 0.0;
  double lstDeg = 0.0;
  double latDeg = 0.0;
};

// Sets pixel (x, y) to the colour of the code (codes outside 0..8 and points
// outside the image are ignored).
void plotPoint(FrameImage* image, int x, int y, int colour);
// Yellow mark sized by the brightness level: the effective magnitude, plus
// (4.5 - dispmag) when dispmag is below 4.5. One pixel from level 4 on, a
// plus sign below 4, a larger plus below 3, with the diagonals below 2.
void drawStarMark(FrameImage* image, double x, double y, float e, float dispmag);
// Writes value into the red byte of the pixels of a cross: columns
// x - arm .. x + arm of row y and rows y - arm .. y + arm of column x
// (arm 3: 7-pixel arms).
void drawCross(FrameImage* image, int x, int y, uint8_t value, int arm = 3);
// Red line (red byte 255) between two points, stepping along the longer axis.
void drawLine(FrameImage* image, double x1, double y1, double x2, double y2);

// Projects every star of the list (those with e above dispmag are skipped),
// marks those inside the image and sets the visible flags: index unchanged
// inside, its complement outside. Returns the number of stars inside.
int projectStars(DisplayList* list, float dispmag, const SkyProjection& sky, FrameImage* image);

// Dotted azimuth/elevation grid every 10 degrees (north, east, south, west
// and elevations 0, 30, 60 in colour 8, the rest in colour 2).
void drawHorizontalGrid(const SkyProjection& sky, FrameImage* image);
// Dotted right ascension/declination grid every 10 degrees (0, 90, 180, 270
// and declinations -90, -60, ..., 60 in colour 8, the rest in colour 2).
void drawEquatorialGrid(const SkyProjection& sky, FrameImage* image);

}  // namespace kv2
