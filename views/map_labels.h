// Writes the maps' text labels into their pictures with the window's font, so
// that the picture saved is the picture shown, labels included.
#pragma once

#include <vector>

#include "core/storage/frame_image.h"
#include "views/map_canvas.h"

namespace kv2 {

// Each label with its top left corner at (x, y from the top), on a
// transparent background; in black when allBlack.
void writeMapLabels(FrameImage* image, const std::vector<MapLabel>& labels, bool allBlack);

}  // namespace kv2
