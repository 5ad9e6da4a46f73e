// The picture of the mask editor page: the composed mask layer with the
// catalogue stars and the optical axis, the star links with their
// diagnostics, the "mg" graphs and the residual graph "r" when their check
// boxes are on; or, while the quick detection area is armed, the plain still
// image with the capture program's detection pixels marked.
#pragma once

#include "core/storage/frame_image.h"

namespace kv2 {

struct AppState;

struct MaskPictureChoice {
  bool lin = true;          // "lin": the photometric line and its guides in the star graph
  bool plainStill = false;  // "qm" armed
};

void composeMaskPage(AppState& state, const MaskPictureChoice& choice, FrameImage* view);

}  // namespace kv2
