// The "mg" graphs over the mask editor's composed picture: the linked stars'
// light sums against their magnitudes with the photometric line, and the
// light curves of the clip's last analysis.
#pragma once

#include "reports/reports_layer_state.h"

namespace kv2 {

// The star graph (only when links exist): frame, ticks, with `lin` the
// guides at m_L and L_L and the current line, and one point per linked star
// coloured by its colour index. Returns its height h (0 when not drawn).
int drawStarGraph(const ReportsLayerState& state, bool lin, FrameImage* picture);

// The light-curve panel of the last analysis' trails (only when the largest
// last frame number is at least 5), beside the star graph when links exist.
// Returns 1 when drawn.
int drawLightCurvePanel(const ReportsLayerState& state, FrameImage* picture);

}  // namespace kv2
