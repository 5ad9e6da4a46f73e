/*
 * Builds the View page's picture in a 24-bit bottom-up display image. composeView sizes and blanks
 * the image, copies the frame or the still image over the overlapping rows, and then adds the
 * mask-layer tints, the detection map and object mark, the sky grids and stars, and the click
 * marks. The overlays other than the clicks are added only when the frame has the working size.
 * The per-pixel tints share forEachLayerPixel, and all marks are written through setPixel, which
 * drops coordinates outside the image. The order of the steps decides which overlay covers which,
 * because later ones paint over earlier ones.
 */
#include "views/view_compose.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "astro/calibration/clip_sky.h"
#include "astro/calibration/sky_overlay.h"
#include "astro/calibration/star_catalogue.h"
#include "astro/lens_model.h"
#include "core/app_state.h"
#include "core/storage/cell_table.h"
#include "core/storage/table_schemas.h"
#include "views/label_font.h"

namespace kv2 {

namespace {

int widthOf(const FrameImage& image) { return image.header.biWidth; }
int heightOf(const FrameImage& image) { return image.header.biHeight; }

bool holdsPixels(const FrameImage& image) {
  const int w = widthOf(image), h = heightOf(image);
  // Each pixel takes three bytes and rows have no padding, so a 10 x 4 image needs at least 120
  // bytes; a larger buffer also counts as holding the pixels.
  return w > 0 && h > 0 && image.pixels.size() >= static_cast<size_t>(w) * h * 3;
}

// Rounds halves upward, negatives included: -0.5 gives 0 and -0.6 gives -1, where a plain int cast
// would truncate toward zero.
int roundToPixel(double v) { return static_cast<int>(std::floor(v + 0.5)); }

void setPixel(FrameImage* image, int x, int y, uint8_t red, uint8_t green, uint8_t blue) {
  // Points off the image are ignored without notice, so callers may draw lines and boxes that
  // cross the border.
  if (x < 0 || y < 0 || x >= widthOf(*image) || y >= heightOf(*image)) return;
  uint8_t* p = &image->pixels[(static_cast<size_t>(y) * widthOf(*image) + x) * 3];
  // Pixels are stored blue-green-red, so the red argument lands in byte 2.
  p[0] = blue;
  p[1] = green;
  p[2] = red;
}

// The layer and the working image are read only where they hold the pixel,
// so that a layer of another size cannot be read past its end.
const uint8_t* pixelOf(const FrameImage& image, int x, int y) {
  // Callers treat the null result as a black pixel.
  if (!holdsPixels(image) || x >= widthOf(image) || y >= heightOf(image)) return nullptr;
  return &image.pixels[(static_cast<size_t>(y) * widthOf(image) + x) * 3];
}

// Calls tint with the layer's flag bytes, the working bytes and the display bytes for each pixel.
// tint writes into out only where it wants a change, so everywhere else the copied frame stays.
template <typename Tint>
void forEachLayerPixel(const FrameImage& working, const FrameImage& layer, FrameImage* display,
                       Tint tint) {
  if (!holdsPixels(*display) || !holdsPixels(layer)) return;
  // Used as the working pixel wherever pixelOf finds none, so the tints then work from zeros.
  static const uint8_t kBlack[3] = {0, 0, 0};
  // Only the overlap of display and layer is visited. For example, a 640 x 480 display with a 320
  // x 240 layer is tinted only in its bottom-left 320 x 240, because row 0 is the bottom row.
  const int w = std::min(widthOf(*display), widthOf(layer));
  const int h = std::min(heightOf(*display), heightOf(layer));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const uint8_t* flags = pixelOf(layer, x, y);
      const uint8_t* work = pixelOf(working, x, y);
      uint8_t* out = &display->pixels[(static_cast<size_t>(y) * widthOf(*display) + x) * 3];
      tint(flags, work ? work : kBlack, out);
    }
  }
}

// Walks the line through the two points from the given end away from the
// other, out to the border, setting red to value.
void drawRay(FrameImage* display, double fromX, double fromY, double toX, double toY, uint8_t red) {
  // The ray starts one pixel past the rounded end point, so the end itself and the segment between
  // the two points stay untouched.
  const double dx = fromX - toX, dy = fromY - toY;  // direction away from the other point
  const int w = widthOf(*display), h = heightOf(*display);
  // Stepping along the longer axis leaves no gaps. Going from (100,100) away from (90,95), dx is
  // 10 and dy is 5, so x runs 101, 102 and so on, and y is round(100.5) = 101 at the first step.
  if (std::fabs(dx) >= std::fabs(dy)) {
    const int step = dx >= 0 ? 1 : -1;
    // markObject passes only distinct points, so on this branch dx is nonzero.
    const double slope = dy / dx;
    for (int x = roundToPixel(fromX) + step; x >= 0 && x < w; x += step) {
      const int y = roundToPixel(fromY + (x - fromX) * slope);
      // The walk stops at the first row outside the image, since the straight ray cannot come back
      // in.
      if (y < 0 || y >= h) break;
      setPixel(display, x, y, red, 0, 0);
    }
  } else {
    const int step = dy >= 0 ? 1 : -1;
    const double slope = dx / dy;
    for (int y = roundToPixel(fromY) + step; y >= 0 && y < h; y += step) {
      const int x = roundToPixel(fromX + (y - fromY) * slope);
      if (x < 0 || x >= w) break;
      setPixel(display, x, y, red, 0, 0);
    }
  }
}

}  // namespace

// Each stored setting counts as on when it is nonzero; dispmag is passed on unchanged.
ViewSwitches viewSwitchesFrom(const Settings& settings, bool clickRecording) {
  ViewSwitches s;
  s.hits = settings.v_hmark != 0;
  s.areaMask = settings.v_amask != 0;
  s.scintillation = settings.v_smask != 0;
  s.horizontalGrid = settings.v_azev != 0;
  s.equatorialGrid = settings.v_radc != 0;
  s.stars = settings.v_star != 0;
  s.dispmag = settings.dispmag;
  s.clicks = clickRecording;
  return s;
}

// present stays false when there is no object table or the row is out of range or deleted. Frame
// points are added only when the object's clip is the current clip and the object is found in that
// clip's chain.
ObjectMark currentObjectMark(AppState& state) {
  ObjectMark mark;
  const int row = state.currentObject;
  if (!state.objects || row < 0 || row >= state.objects->lineCount() ||
      !state.objects->IsLinePresent(row))
    return mark;
  CKTABLE& objects = *state.objects;
  mark.present = true;
  const std::string klass = objects.GetTextOrEmpty(row, ObjCol::class_);
  // An empty class, or one starting with '_', marks a non-track, which markObject draws as a box
  // instead of rays.
  mark.track = !klass.empty() && klass[0] != '_';
  mark.x1 = objects.GetFloat(row, ObjCol::x1);
  mark.y1 = objects.GetFloat(row, ObjCol::y1);
  mark.x2 = objects.GetFloat(row, ObjCol::x2);
  mark.y2 = objects.GetFloat(row, ObjCol::y2);

  // The per-frame data hold the clip's objects in chain order.
  const int clip = objects.GetInt(row, ObjCol::cline);
  if (!state.clips || clip < 0 || clip >= state.clips->lineCount() ||
      !state.clips->IsLinePresent(clip) || clip != state.currentClip)
    return mark;
  // k counts the links followed from the clip's first object (oline) through olinenext, and it
  // ends as the object's index into the per-frame data.
  int k = 0;
  int line = state.clips->GetInt(clip, ClipCol::oline);
  // The bound on k ends a chain that loops back on itself after one pass over the table; a
  // negative link ends the chain.
  for (; line >= 0 && line != row && k <= objects.lineCount(); ++k) {
    // A link to a missing or deleted line ends the search without frame points.
    if (line >= objects.lineCount() || !objects.IsLinePresent(line)) return mark;
    line = objects.GetInt(line, ObjCol::olinenext);
  }
  // For example, the third object of the chain (k = 2) needs objectCount of at least 3.
  if (line != row || k >= state.framePaths.objectCount) return mark;
  // A record read back keeps each frame's sky position, not its pixel, so
  // the positions go through the camera profile in force.
  const SkyProjection sky = clipSkyProjection(state);
  // A frame whose position does not project to a pixel is skipped, so there can be fewer points
  // than frames.
  for (int j = 0; j < state.framePaths.frameCount[k]; ++j) {
    const FieldObject& f = state.framePaths.frame(k, j);
    double x = 0, y = 0;
    if (projectToPixel(*sky.profile, state.settings.cx, state.settings.cy, sky.lens, f.az, f.ev, &x,
                       &y))
      mark.points.push_back({roundToPixel(x), roundToPixel(y)});
  }
  return mark;
}

void tintScintillation(const FrameImage& working, const FrameImage& layer, FrameImage* display) {
  forEachLayerPixel(working, layer, display, [](const uint8_t* f, const uint8_t* w, uint8_t* out) {
    // Only the high four flag bits select a pixel here; bits 2 and 4 belong to the area mask.
    if ((f[0] & 0xF0) == 0) return;
    // For example, a working pixel (blue, green, red) = (80, 100, 60) becomes (255, 50, 30).
    out[0] = 255;
    out[1] = w[1] / 2;
    out[2] = w[2] / 2;
  });
}

void tintAreaMask(const FrameImage& working, const FrameImage& layer, FrameImage* display) {
  forEachLayerPixel(working, layer, display, [](const uint8_t* f, const uint8_t* w, uint8_t* out) {
    // Flag 2 wins over flag 4. A working pixel (100, 100, 100) becomes (50, 100, 50) under flag 2
    // and (120, 120, 100) under flag 4. The int sums stay within 151 and 255, so the casts do not
    // wrap.
    if (f[0] & 2) {
      out[0] = static_cast<uint8_t>((w[0] + 50) / 3);
      out[1] = static_cast<uint8_t>((w[1] + 200) / 3);
      out[2] = static_cast<uint8_t>((w[2] + 50) / 3);
    } else if (f[0] & 4) {
      out[0] = static_cast<uint8_t>(std::min(w[0] + 20, 255));
      out[1] = static_cast<uint8_t>(std::min(w[1] + 20, 255));
      out[2] = w[2];
    }
  });
}

void markDetectionMap(const FrameImage& layer, FrameImage* display) {
  // The layer is passed as the working image as well; the working bytes go unused.
  forEachLayerPixel(layer, layer, display, [](const uint8_t* f, const uint8_t*, uint8_t* out) {
    if (f[2] == 0) return;
    // Red is kept, so a dark pixel turns cyan.
    out[0] = 255;
    out[1] = 255;
  });
}

void markObject(const ObjectMark& mark, FrameImage* display) {
  if (!mark.present || !holdsPixels(*display)) return;
  // A track whose two points are equal gets neither rays nor a box, because a ray needs a
  // direction; only its frame points are drawn.
  const bool twoPoints = mark.x1 != mark.x2 || mark.y1 != mark.y2;
  if (mark.track && twoPoints) {
    drawRay(display, mark.x1, mark.y1, mark.x2, mark.y2, 255);
    drawRay(display, mark.x2, mark.y2, mark.x1, mark.y1, 120);
  } else if (!mark.track && mark.x1 >= 0) {
    const int w = widthOf(*display), h = heightOf(*display);
    // The box edges lie 20 pixels outside the points and are clamped to the image. Points at x 5
    // and 50 in a 640-wide image give left 0 and right 70.
    const int left = std::max(roundToPixel(std::min(mark.x1, mark.x2)) - 20, 0);
    const int right = std::min(roundToPixel(std::max(mark.x1, mark.x2)) + 20, w - 1);
    const int bottom = std::max(roundToPixel(std::min(mark.y1, mark.y2)) - 20, 0);
    const int top = std::min(roundToPixel(std::max(mark.y1, mark.y2)) + 20, h - 1);
    for (int x = left; x <= right; ++x) {
      setPixel(display, x, bottom, 0, 0, 255);
      setPixel(display, x, top, 0, 0, 255);
    }
    for (int y = bottom; y <= top; ++y) {
      setPixel(display, left, y, 0, 0, 255);
      setPixel(display, right, y, 0, 0, 255);
    }
  }
  // The frame points are drawn last, so they lie on top of the rays and the box.
  for (const ObjectMark::Point& p : mark.points)
    setPixel(display, p.x, p.y, 0, kFramePointGreen, 0);
}

void drawClickCross(FrameImage* display, double x, double y, int arm) {
  const int cx = roundToPixel(x), cy = roundToPixel(y);
  // A centre off the image draws nothing, even when an arm would reach into it; arms that cross
  // the edge are cut by setPixel.
  if (cx < 0 || cy < 0 || cx >= widthOf(*display) || cy >= heightOf(*display)) return;
  for (int d = -arm; d <= arm; ++d) {
    setPixel(display, cx + d, cy, kClickRed, kClickGreen, kClickBlue);
    setPixel(display, cx, cy + d, kClickRed, kClickGreen, kClickBlue);
  }
}

void drawClickMarks(const std::vector<ClickRecord>& clicks, FrameImage* display) {
  if (!holdsPixels(*display)) return;
  constexpr int kArm = 3;
  for (size_t k = 0; k < clicks.size(); ++k) {
    const int cx = roundToPixel(clicks[k].x), cy = roundToPixel(clicks[k].y);
    // The centre check is repeated here so that a click off the image gets no number either.
    if (cx < 0 || cy < 0 || cx >= widthOf(*display) || cy >= heightOf(*display)) continue;
    drawClickCross(display, clicks[k].x, clicks[k].y, kArm);
    // The number starts right of the horizontal arm, its glyphs from four
    // rows below the vertical arm upwards.
    const int firstRow = cy - kArm - 4;
    // A label whose first row would be 9 or lower is skipped. So clicks near the bottom edge of
    // the bottom-up image keep their cross but get no number.
    if (firstRow <= 9) continue;
    // The number is the click's 1-based position in the whole list, so hidden clicks still use up
    // their numbers.
    drawLabel(display, cx + kArm + 1, firstRow, std::to_string(k + 1),
              {kClickRed, kClickGreen, kClickBlue});
  }
}

void copyFrame(const uint8_t* source, int width, int height, FrameImage* display) {
  // Non-positive sizes leave display unchanged.
  if (width <= 0 || height <= 0) return;
  const size_t bytes = static_cast<size_t>(width) * height * 3;
  // The buffer is reallocated and zeroed only when its size changes; otherwise the old pixels
  // remain.
  if (display->pixels.size() != bytes) display->pixels.assign(bytes, 0);
  display->header.biWidth = width;
  display->header.biHeight = height;
  display->header.biSizeImage = static_cast<uint32_t>(bytes);
  // A null source only sizes the buffer and sets the header, which composeView uses to prepare a
  // blank image.
  if (source) std::memcpy(display->pixels.data(), source, bytes);
}

void composeView(AppState& state, const uint8_t* source, int sourceWidth, int sourceHeight,
                 const ViewSwitches& switches, FrameImage* display) {
  // The working size comes from the settings and is at least 1 x 1.
  int width = std::max(state.settings.cx, 1);
  int height = std::max(state.settings.cy, 1);
  // A video whose frames are of another size than the clip's working size
  // (a clip without its capture record) is shown as it is, without the
  // overlays that belong to the working size.
  const bool ownSize = source && sourceWidth > 0 && sourceHeight > 0 &&
                       (sourceWidth != width || sourceHeight != height);
  if (ownSize) {
    width = sourceWidth;
    height = sourceHeight;
  }
  // The fill after this call is needed because copyFrame keeps the old pixels when the size is
  // unchanged.
  copyFrame(nullptr, width, height, display);
  std::fill(display->pixels.begin(), display->pixels.end(), 0);
  // Without a current clip the page shows black at the working size.
  if (state.currentClip < 0) return;

  // The frame, or the still image, over the overlapping rows and columns.
  const FrameImage& still = state.stillImage;
  // The still image is used only when no frame is given. Its size is not checked against the
  // working size; only the overlap is copied.
  if (!source && holdsPixels(still)) {
    source = still.pixels.data();
    sourceWidth = widthOf(still);
    sourceHeight = heightOf(still);
  }
  if (source && sourceWidth > 0 && sourceHeight > 0) {
    // For example, an 800 x 600 source in a 640 x 480 display copies 480 rows of 640 pixels, each
    // row read at a stride of 800. A smaller source leaves the rest black.
    const int w = std::min(width, sourceWidth), h = std::min(height, sourceHeight);
    for (int y = 0; y < h; ++y)
      std::memcpy(&display->pixels[static_cast<size_t>(y) * width * 3],
                  source + static_cast<size_t>(y) * sourceWidth * 3, static_cast<size_t>(w) * 3);
  }
  // Returning here skips everything that depends on the layer and the projection.
  if (ownSize) {
    if (switches.clicks) drawClickMarks(state.clicks, display);
    return;
  }

  const FrameImage& layer = state.maskLayer;
  // The tints take the still image as the working image, not the replayed frame.
  if (switches.scintillation) tintScintillation(still, layer, display);
  // The area tint comes second, so it overwrites the scintillation tint where both flags are set.
  if (switches.areaMask) tintAreaMask(still, layer, display);
  if (switches.hits) {
    markDetectionMap(layer, display);
    markObject(currentObjectMark(state), display);
  }
  // The sky projection is built once, and only when some sky overlay is on.
  if (switches.horizontalGrid || switches.equatorialGrid || switches.stars) {
    const SkyProjection sky = clipSkyProjection(state);
    if (switches.horizontalGrid) drawHorizontalGrid(sky, display);
    if (switches.equatorialGrid) drawEquatorialGrid(sky, display);
    if (switches.stars) {
      // The display list is rebuilt at every compose from the catalogue, bvf and dispmag, before
      // the stars are projected.
      rebuildDisplayList(state.starCatalogue, state.settings.bvf, switches.dispmag,
                         &state.displayList);
      projectStars(&state.displayList, switches.dispmag, sky, display);
    }
  }
  // The clicks are drawn last, so they lie over every other overlay.
  if (switches.clicks) drawClickMarks(state.clicks, display);
}

}  // namespace kv2
