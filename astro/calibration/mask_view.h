// The picture the mask editor shows: the still image's grey with the mask
// kinds tinted, the catalogue stars and the optical axis cross.
#pragma once

#include "astro/calibration/calibration_layer_state.h"
#include "astro/calibration/sky_overlay.h"

namespace kv2 {

// Per pixel of the layer, with g = grey, d = detect, o = min(g + d, 255):
// area mask: blue = red = (o + 50) / 3, green = (o + 200) / 3; else flags
// below 16: red = g, blue = green = min(g + 20, 255) with the optional bit,
// else g, or 255 where the detect byte is not 0; else (star mask) blue 255,
// green = red = g / 2. view takes the layer's size.
void composeMaskView(const FrameImage& layer, FrameImage* view);

// The overlays drawn over the composed view: with showStars the stars of the
// display list are projected and marked (visible flags set); then a cross
// with 11-pixel arms marks the optical axis (width / 2 + p_dx,
// height / 2 + p_dy).
void drawMaskViewOverlays(DisplayList* stars, float dispmag, bool showStars,
                          const SkyProjection& sky, FrameImage* view);

// The mask editor's picture of the current clip: its layer composed, then
// the catalogue stars when "s" (AP.m_star) is on, rebuilding the display list
// for AP.bvf and AP.dispmag first, and the optical axis cross.
void composeMaskEditorView(CalibrationLayerState& state, FrameImage* view);

}  // namespace kv2
