/*
 * Composes the mask editor page's picture into a FrameImage, either as the plain still or as the
 * editor view with its overlays. composeMaskPage builds the editor view first and then draws the
 * links, the star graph with its light-curve panel, and the residual graph on top, in that order,
 * so later layers cover earlier ones.
 */
#include "astro/pages/mask_compose.h"

#include <algorithm>

#include "astro/calibration/mask_layer.h"
#include "astro/calibration/mask_view.h"
#include "astro/calibration/residual_graph.h"
#include "astro/calibration/star_links.h"
#include "core/app_state.h"
#include "reports/photometric_graphs.h"

namespace kv2 {

namespace {

// The still image as it is, with the pixels whose detect byte is not 0 shown
// blue = green = 255 when the View page's "HitM" is on.
void composePlainStill(const AppState& state, FrameImage* view) {
  const FrameImage& layer = state.maskLayer;
  *view = state.stillImage;
  const int w = layerWidth(layer), h = layerHeight(layer);
  // If the still does not match the mask layer's size, the view is resized to the layer and filled
  // with the layer's grey byte instead of the still.
  if (view->header.biWidth != w || view->header.biHeight != h) {
    sizeLayer(view, w, h);
    // The loop stops at the shorter of the two buffers, stepping three bytes per pixel.
    for (size_t i = 0; i + 2 < view->pixels.size() && i + 2 < layer.pixels.size(); i += 3)
      view->pixels[i] = view->pixels[i + 1] = view->pixels[i + 2] = layer.pixels[i + kMaskGreyByte];
  }
  if (!state.settings.v_hmark) return;
  const size_t n = std::min(view->pixels.size(), layer.pixels.size());
  for (size_t i = 0; i + 2 < n; i += 3)
    if (layer.pixels[i + kMaskDetectByte] != 0) view->pixels[i] = view->pixels[i + 1] = 255;
}

}  // namespace

void composeMaskPage(AppState& state, const MaskPictureChoice& choice, FrameImage* view) {
  if (choice.plainStill) {
    composePlainStill(state, view);
    return;
  }
  composeMaskEditorView(state, view);
  // An empty editor view stops before any overlay is drawn.
  if (view->header.biWidth <= 0 || view->header.biHeight <= 0) return;
  drawLinks(state, view);
  if (state.settings.m_mgrf) {
    // choice.lin affects only the star graph.
    drawStarGraph(state, choice.lin, view);
    drawLightCurvePanel(state, view);
  }
  if (state.settings.m_rgraph) drawResidualGraph(state.calibration.links, view);
}

}  // namespace kv2
