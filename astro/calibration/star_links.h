// Star links: measured star images of the clip's still picture paired with
// catalogue stars, made automatically from the star-mask regions of the mask
// layer or by hand, with their residuals against the current profile and the
// statistics over all links. They feed the profile adjustment and the
// photometric fit.
#pragma once

#include "astro/calibration/calibration_layer_state.h"
#include "astro/calibration/calibration_state.h"

namespace kv2 {

struct LinkStatistics {
  int count = 0;  // links with a star
  double meanAz = 0, meanEv = 0;
  double sdAz = 0, sdEv = 0;  // root mean squared deviation (divided by the count)
  int worst = -1;             // link with the largest measured-to-star pixel distance
};

// Search radius (degrees) of `pixels` image pixels at the profile's scale.
double linkSearchLimit(const CalibrationLayerState& state, double pixels);

// Direction of an image pixel: horizontal and J2000.0 at the clip's time.
void pixelDirection(CalibrationLayerState& state, double x, double y, double* az, double* ev,
                    double* ra, double* dec);
// A catalogue star's horizontal direction at the clip's time.
void starDirection(CalibrationLayerState& state, int star, double* az, double* ev);

// Sets the visible flags of the display list (rebuilt first for AP.bvf and
// AP.dispmag) for the current profile and image, drawing nothing.
int refreshVisibleStars(CalibrationLayerState& state);

// Links link to catalogue star `star` and fills its residual fields.
void linkResiduals(CalibrationLayerState& state, StarLink* link, int star);

// Replaces every link by those measured from the regions of the mask layer
// whose flags are the star mask alone, each linked to the nearest visible
// star within AP.m_dlim pixels and measured through the aperture. Returns
// the number of links.
int autoLink(CalibrationLayerState& state);

// Appends a link measured at (endX, endY) whose star is the nearest within 20
// pixels of (startX, startY). Returns the link's index, or -1 with the prompt
// "No star is near, click again" when no star is near. The 10,000th manual
// link ends the program with " MASK COUNT LIMIT".
int manualLink(CalibrationLayerState& state, int startX, int startY, int endX, int endY);

// The link nearest (city-block) to pixel (x, y) within 30 pixels, or -1.
int selectLink(const CalibrationLayerState& state, int x, int y);
// A left click on a link moves it to the next of the three nearest stars (or
// none); a right click unlinks it. Returns the link's star.
int clickLink(CalibrationLayerState& state, int index, bool right);

// Re-picks the stars of links whose dAz or dEv deviates from the mean by
// more than 2 standard deviations (statistics of the start). Returns the
// number of links changed.
int relinkOutliers(CalibrationLayerState& state);

// "clear link": no links, no fit points, no calibration verdict.
void clearLinks(CalibrationLayerState& state);

LinkStatistics linkStatistics(const std::vector<StarLink>& links);

// Rebuilds the fit points from the links with a star. Returns their count.
int buildFitPoints(CalibrationLayerState& state);

// Display limit from the field of view when AP.a_setsmag is set, autoLink,
// four rounds of fit points and relinking, and the fit points again.
// Returns the number of fit points.
int autoLinkSequence(CalibrationLayerState& state);

// Draws the links into the composed picture: crosses, lines to the stars,
// the outliers and the worst link.
void drawLinks(const CalibrationLayerState& state, FrameImage* picture);

}  // namespace kv2
