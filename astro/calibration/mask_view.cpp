/*
 * Builds the mask editor's picture from a mask layer with three bytes per pixel. composeMaskView
 * tints each pixel by its flag byte, and drawMaskViewOverlays adds the projected stars and the
 * axis cross. composeMaskEditorView runs both on the current state in that order, rebuilding the
 * star display list in between.
 */
#include "astro/calibration/mask_view.h"

#include <algorithm>

#include "astro/calibration/clip_sky.h"
#include "astro/calibration/mask_layer.h"

namespace kv2 {

void composeMaskView(const FrameImage& layer, FrameImage* view) {
  const int w = layerWidth(layer), h = layerHeight(layer);
  sizeLayer(view, w, h);
  // The loop is bounded by both the header size and the bytes actually present, so a header larger
  // than the buffer cannot read past it; negative sizes count as 0.
  const size_t n =
      std::min(static_cast<size_t>(std::max(w, 0)) * std::max(h, 0), layer.pixels.size() / 3);
  const uint8_t* in = layer.pixels.data();
  uint8_t* out = view->pixels.data();
  for (size_t i = 0; i < n; ++i) {
    const int flags = in[3 * i + kMaskFlagByte];
    const int g = in[3 * i + kMaskGreyByte];
    const int d = in[3 * i + kMaskDetectByte];
    // o is capped at 255 so the area tint stays in byte range: g=200, d=100 gives o=255,
    // green=(255+200)/3=151 and blue=red=(255+50)/3=101.
    const int o = std::min(g + d, 255);
    int blue, green, red;
    if (flags & kMaskArea) {
      blue = red = (o + 50) / 3;
      green = (o + 200) / 3;
    } else if (flags < 16) {
      red = g;
      if (flags & kMaskOptional)
        blue = green = std::min(g + 20, 255);
      else
        blue = green = d != 0 ? 255 : g;
    } else {
      blue = 255;
      green = red = g / 2;
    }
    out[3 * i] = static_cast<uint8_t>(blue);
    out[3 * i + 1] = static_cast<uint8_t>(green);
    out[3 * i + 2] = static_cast<uint8_t>(red);
  }
}

void drawMaskViewOverlays(DisplayList* stars, float dispmag, bool showStars,
                          const SkyProjection& sky, FrameImage* view) {
  // Stars are projected only when the profile, lens and precession are all present; the cross
  // below needs only the profile.
  if (showStars && stars && sky.profile && sky.lens && sky.precession)
    projectStars(stars, dispmag, sky, view);
  if (!sky.profile) return;
  const double x = view->header.biWidth * 0.5 + sky.profile->p_dx;
  const double y = view->header.biHeight * 0.5 + sky.profile->p_dy;
  drawCross(view, static_cast<int>(x), static_cast<int>(y), 255, 5);
}

void composeMaskEditorView(CalibrationLayerState& state, FrameImage* view) {
  composeMaskView(state.maskLayer, view);
  // An empty layer leaves nothing to draw on, so the display list is not rebuilt and no overlay is
  // drawn.
  if (layerWidth(*view) <= 0 || layerHeight(*view) <= 0) return;
  const Settings& settings = state.settings;
  rebuildDisplayList(state.starCatalogue, settings.bvf, settings.dispmag, &state.displayList);
  const SkyProjection sky = clipSkyProjection(state);
  drawMaskViewOverlays(&state.displayList, settings.dispmag, settings.m_star != 0, sky, view);
}

}  // namespace kv2
