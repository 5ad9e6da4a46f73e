// What the View page tells about the pointed pixel, without any widget: where
// the picture sits and how large it is, which image pixel the mouse points
// at, and that pixel's brightness, magnitude, horizontal and equatorial
// coordinates and distance at the set height, all through the engine's
// camera profile, photometric line and station geometry.
#pragma once

#include <string>

#include "core/storage/frame_image.h"

namespace kv2 {

struct AppState;

// The picture's size within the room the page leaves it, keeping the image's
// aspect (the room's width taken in whole multiples of 4 pixels), and the
// image pixels per picture pixel.
struct PictureFit {
  int width = 0, height = 0;
  double scaleX = 1, scaleY = 1;
};
PictureFit fitPicture(int roomWidth, int roomHeight, int imageWidth, int imageHeight);

// The image position under the mouse (picture pixel mx, my from its top
// left): unrounded, and rounded into the image (y counts from the bottom).
struct ImagePosition {
  double x = 0, y = 0;
  int ix = 0, iy = 0;
};
ImagePosition imagePositionAt(const PictureFit& fit, int imageWidth, int imageHeight, int mx,
                              int my);

struct PixelReadout {
  int x = 0, y = 0, b = 0;  // rounded position and blue byte of the display image
  double m = 0;             // magnitude of b
  double az = 0, ev = 0;    // degrees
  double ra = 0, dec = 0;   // J2000.0, degrees
  double distanceKm = 0;    // along the line of sight to the set height
  double absoluteMag = 0;   // m at 100 km, 0 when the distance is 10 km or less
};
// Reads the pixel of display at the position: coordinates from the unrounded
// position through the current profile and the clip's time, the distance to
// AP.a_km1 from the station of the profile.
PixelReadout readPixel(AppState& state, const FrameImage& display, const ImagePosition& at);

// "x %04d  y %04d  b %03d m %.1f\naz %08.4f ev %07.4f\nra %08.4f dc %07.4f".
std::string pixelText(const PixelReadout& r);
// "D=%.2fkm(H:%.0fkm) am=%.1f".
std::string distanceText(const PixelReadout& r, double heightKm);

}  // namespace kv2
