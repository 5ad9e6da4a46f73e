// The View page's picture without any widget: the clip's still image or the
// replayed frame, tinted where the mask layer says, with the detection map,
// the current object's track, the sky grids, the catalogue stars and the
// recorded clicks drawn into it. Everything is drawn into the 24-bit
// bottom-up display image itself, so a saved picture shows what the page
// shows.
#pragma once

#include <cstdint>
#include <vector>

#include "core/storage/frame_image.h"
#include "reports/click_log.h"

namespace kv2 {

struct AppState;
struct Settings;

// The overlay switches of the page (the check boxes, saved in the settings)
// and whether click recording is on.
struct ViewSwitches {
  bool hits = false;            // "HitM": detection map and the current object
  bool areaMask = false;        // "AreaM"
  bool scintillation = false;   // "SclM"
  bool horizontalGrid = false;  // "Az"
  bool equatorialGrid = false;  // "Ra"
  bool stars = false;           // "S"
  float dispmag = 5.0f;         // faintest star drawn by "S"
  bool clicks = false;          // "save click": the recorded clicks are marked
};
ViewSwitches viewSwitchesFrom(const Settings& settings, bool clickRecording);

// The current object as "HitM" marks it: its first and last point, whether
// its class makes it a track (a class not starting with '_'), and the
// positions of its analysed frames: their sky positions through the current
// profile, rounded to buffer pixels (those outside the image left out).
struct ObjectMark {
  bool present = false;
  bool track = false;
  double x1 = -1, y1 = -1, x2 = -1, y2 = -1;
  struct Point {
    int x, y;
  };
  std::vector<Point> points;
};
ObjectMark currentObjectMark(AppState& state);

// Colours of the marks, as (red, green, blue).
inline constexpr uint8_t kClickRed = 255, kClickGreen = 160, kClickBlue = 0;
inline constexpr uint8_t kFramePointGreen = 255;  // a frame's position: pure green

// Per pixel of the layer whose flag byte (byte 0) has a scintillation bit
// (16 ... 128): blue 255, green and red half the working image's.
void tintScintillation(const FrameImage& working, const FrameImage& layer, FrameImage* display);
// Area mask (flag 2): blue (w + 50) / 3, green (w + 200) / 3, red (w + 50) / 3
// of the working image w; else optional mask (flag 4): blue and green
// min(w + 20, 255), red w.
void tintAreaMask(const FrameImage& working, const FrameImage& layer, FrameImage* display);
// Every pixel whose detection-map byte (byte 2 of the layer) is set gets
// blue and green 255.
void markDetectionMap(const FrameImage& layer, FrameImage* display);
// A track: the line through the first and last point out to the border on
// both sides, red 255 beyond the first point and red 120 beyond the last,
// the part between them left clear; otherwise a blue box 20 pixels outside
// the two points. Then the frame positions, one green pixel each.
void markObject(const ObjectMark& mark, FrameImage* display);
// A cross with arms of arm pixels each side at (x, y) rounded, cut at the
// edges, in the click colour; nothing when the centre lies outside.
void drawClickCross(FrameImage* display, double x, double y, int arm);
// Cross and number (1-based) of every click.
void drawClickMarks(const std::vector<ClickRecord>& clicks, FrameImage* display);

// Composes the page's picture into display, sized IF.cx x IF.cy: black
// without a current clip; otherwise the frame (source, sourceWidth x
// sourceHeight, null: the still image), the tints and marks the switches
// ask for, the sky overlays through the current profile and the clicks. A
// frame of another size is shown at its own size with the clicks only.
void composeView(AppState& state, const uint8_t* source, int sourceWidth, int sourceHeight,
                 const ViewSwitches& switches, FrameImage* display);

// Copies a frame into display (resized to the frame's size when it differs).
void copyFrame(const uint8_t* source, int width, int height, FrameImage* display);

}  // namespace kv2
