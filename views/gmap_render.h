// The ground map's picture: the base map around the stations in its gnomonic
// projection, the graticule, added map marks, the fields of view of the
// chosen cameras at the chosen heights, the stations and the ground tracks
// of the displayed objects, with their labels. Drawn from scratch at every
// redraw from the settings, the tables and the Plot page's choices.
#pragma once

#include <string>
#include <vector>

#include "astro/ground_view.h"
#include "core/storage/camera_profile.h"
#include "core/storage/frame_image.h"
#include "views/map_canvas.h"

namespace kv2 {

struct AppState;

// One selected row of the Plot page's profile list: the current camera
// profile (row 0) or a profile file.
struct PlotStation {
  bool current = false;
  CameraProfile profile;
  int cx = 640, cy = 480;
};

// What the Plot page chooses for the ground map.
struct GroundMapChoices {
  bool plotPage = false;  // stations and fields of view are drawn only with the Plot page
  std::vector<PlotStation> stations;
  bool fill = false;  // fields of view filled instead of outlined (the "fill" button)
};

struct GroundBounds {
  bool set = false;
  double reference = 0;  // longitudes are kept within 180 degrees of it
  double minLng = 0, maxLng = 0, minLat = 0, maxLat = 0;
  void extend(double lng, double lat);
};

struct GroundMapPicture {
  FrameImage display;
  std::vector<MapLabel> labels;
  GroundView view;
  // The stations and trail points drawn last; kept when a redraw draws none.
  GroundBounds bounds;
  int tracksDrawn = 0;  // objects drawn by the last redraw
};

// The display size the picture takes in a control of width x height: the
// width a multiple of 4, at most 8192 x 4320.
void groundDisplaySize(int controlWidth, int controlHeight, int* width, int* height);

// Redraws the picture for a display of width x height.
void RedrawGroundMap(AppState& state, const GroundMapChoices& choices, int width, int height,
                     GroundMapPicture* picture);

// The offsets (AP.g_ofh, AP.g_ofv) that centre the view on the middle of the
// drawn bounds; false (offsets unchanged) when nothing was drawn yet.
bool centreOnBounds(const GroundMapPicture& picture, double mapLng0, double mapLat0, float* ofh,
                    float* ofv);

}  // namespace kv2
