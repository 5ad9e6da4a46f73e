// The residual graph "r" of the mask editor: for every linked star, its
// angular residual (red, 200 rows per degree above the red zero line) and its
// radial residual (cyan, 50 rows per pixel about the cyan zero line) against
// its distance from the optical axis (one column per pixel), in a framed
// panel at the top right of the composed picture.
#pragma once

#include <vector>

#include "astro/calibration/calibration_state.h"
#include "core/storage/frame_image.h"

namespace kv2 {

// Where the panel lies: rows are image rows counted from the bottom.
struct ResidualGraphFrame {
  int x0 = 0;     // left column (width / 2 - 4)
  int width = 0;  // columns x0 .. x0 + width - 1 (width / 2)
  int c = 0;      // the red zero row (height - 205); the panel spans c .. c + 200
};
ResidualGraphFrame residualGraphFrame(int imageWidth, int imageHeight);

// Rows of a link's two points: red at int(c + 200 x angularResidual), cyan at
// int(c + 100 + 50 x radialResidual); column int(x0 + starRadius).
struct ResidualPoints {
  int column = 0;
  int angularRow = 0;
  int radialRow = 0;
};
ResidualPoints residualPoints(const ResidualGraphFrame& frame, const StarLink& link);

// Draws the panel when at least one link exists: the band cleared to black,
// the zero lines, edges and ticks, and the two points of every link with a
// star whose row lies within c .. c + 200 and whose column lies inside the
// image. Nothing is written outside the image. Returns 1 when drawn.
int drawResidualGraph(const std::vector<StarLink>& links, FrameImage* picture);

}  // namespace kv2
