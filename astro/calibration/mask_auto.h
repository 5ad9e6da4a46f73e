// The automatic masks built from a clip's still image: star masks over
// twinkling stars and area masks over dark ground, and the region labelling
// that keeps only small star masks.
#pragma once

#include <cstdint>

#include "astro/calibration/calibration_layer_state.h"

namespace kv2 {

// Every pixel whose flags hold all bits of a is relabelled by the size of its
// 4-connected region: bits a are replaced by c when the region's bounding box
// spans more than d pixels (max(width - 1, height - 1) > d), else by b.
// Returns the number of regions.
int classifyRegions(FrameImage* layer, uint8_t a, uint8_t b, uint8_t c, int d);

// "smask": clears every star mask, then paints a star brush of diameter
// brush on each pixel outside the area mask that is brighter than the mean of
// the rest of its 11 x 11 window by more than level, lies within 2 pixels
// (|dx| + |dy|) of the window's brightness centroid and within 2 pixels
// (max(|dx|, |dy|)) of the peak of a star image; regions spanning more than
// maxExtent pixels are removed again. A peak stands above the mean of its
// window by more than both level and 5 times the still's noise (the robust
// standard deviation of those heights outside the area mask), is the highest
// of its 8 neighbours with one of them above half that threshold, and falls
// to half its height 3 pixels out on every side. So a noisy still (the
// peak-hold of many frames) gets star masks on its stars, not on its noise,
// and lines such as a trail, the edge of the ground or the time stamp get
// none.
void starMask(FrameImage* layer, float level, int brush, int maxExtent);

// True when some pixel of the layer carries the star mask alone.
bool hasStarMask(const FrameImage& layer);

// "gmask": clears every area mask, then sets it on the square of half-size
// half around each pixel darker than the mean of the rest of its 41 x 41
// window by more than |level| (grey - mean < level), and sets the optional
// bit on the text band rows textTop .. textTop + textRows - 1.
void groundMask(FrameImage* layer, float level, int half, int textTop, int textRows);

}  // namespace kv2
