// A whole calibration of the loaded clip without a user at the pages, as
// kv2cli calibrate and batch analysis run it. The star images of the star
// mask are matched to the catalogue first from the rough profile alone (a
// pointing up to about 3 degrees off, a roll of a few degrees, a field of view
// up to 10 % off), then the pointing, and with enough links the field of
// view, are fitted on one-to-one links made again with ever smaller radii;
// then the lens terms, axis offset and pixel aspect as far as the links and
// their spread over the image carry them (freedomForPoints).
// With full set the adjustment of "adj pos all" follows on the final links.
// The fit is accepted only on evidence (see CalibrationVerdict); a rejected
// fit leaves the profile as it was and fits no photometric line.
#pragma once

#include <string>

#include "astro/calibration/calibration_layer_state.h"

namespace kv2 {

struct CalibrationOutcome {
  int fitPoints = 0;
  double meanPixelError = -1;  // -1: too few fit points to adjust
  int photometricLinks = 0;    // links the photometric fit used (0: line unchanged)
  CalibrationVerdict verdict;
};

// What an accepted fit needs.
inline constexpr int kMinCalibrationLinks = 8;
inline constexpr double kMaxCalibrationMeanPixels = 1.5;
inline constexpr double kMaxCalibrationP90Pixels = 1.8;
inline constexpr double kMinBrightShare = 0.5;
inline constexpr double kBrightMatchPixels = 1.5;

// Also kept in state.calibration.verdict. photometry: fit the photometric
// line when the fit is accepted.
CalibrationOutcome calibrateLoadedClip(CalibrationLayerState& state, bool full,
                                       bool photometry = true);

// The bright-star test of a profile: of the brightest catalogue stars that
// fall inside the image margins and off the area masks (at most 20), the
// share that has one of the image stars within kBrightMatchPixels.
// The same over the bright stars of the outer part of the image (beyond 0.6
// of the half diagonal from the centre, at most 20): a fit whose lens is
// wrong finds the centre's stars and misses these.
struct BrightStarCheck {
  int stars = 0;
  double share = -1;
  int outerStars = 0;
  double outerShare = -1;
};
BrightStarCheck brightStarCheck(CalibrationLayerState& state);

// The acceptance test alone, of the profile in force on the loaded clip's
// image stars (its star links): links made again within 2 pixels, at least
// kMinCalibrationLinks of them with a mean residual of at most 1.5 pixels and
// a 90th percentile of at most 1.8 (chance pairs spread evenly over the 2 px
// disc would give 1.9), and half the bright catalogue stars found, over the
// whole image and over its outer part. The links stay as made.
CalibrationVerdict judgeLoadedProfile(CalibrationLayerState& state);

// "calibrated", "not calibrated: <reason>", or for a clip analysed with the
// night's profile "night profile of <clip> (alone: <reason>)".
std::string verdictText(const CalibrationVerdict& verdict);
// The evidence: "stars=%d links=%d mean_px=%.3f p90_px=%.3f bright=%d
// bright_share=%.2f outer=%d outer_share=%.2f".
std::string verdictEvidence(const CalibrationVerdict& verdict);

}  // namespace kv2
