// The calibration state of the loaded clip: the star links and the fit points
// derived from them, the photometric line in force with its aperture offset
// lists, and the texts of the labels the calibration pages show.
#pragma once

#include <string>
#include <vector>

#include "core/storage/camera_profile.h"

namespace kv2 {

inline constexpr int kMaxStarLinks = 10000;

// One measured star image paired with one catalogue star ("m-s link").
struct StarLink {
  int px = 0, py = 0;           // measured position rounded to a pixel (drawing)
  int blobPixels = 0;           // pixels of the region it was measured from
  int blobExtent = 0;           // largest city-block distance from the region's first pixel
  double x = 0, y = 0;          // measured position, image pixels
  double az = 0, ev = 0;        // measured direction, horizontal
  double ra = 0, dec = 0;       // measured direction, J2000.0
  double weightSum = 0;         // grey values summed over the region
  double lgL = 0;               // log10(lsum) when lsum > 1, else 0
  int peak = 0;                 // largest grey value inside the aperture
  int ringPixels = 0;           // background-ring pixels inside the image
  double background = 0;        // mean grey of the ring
  int discPixels = 0;           // aperture pixels inside the image
  double lsum = 1.0;            // sum over the aperture of grey - background; 1.0 until measured
  int saturated = 0;            // aperture pixels at or above AP.maxl
  int star = -1;                // catalogue index, -1 when unlinked
  double starRadius = 0;        // star's projected distance from the axis point (x over p_yx)
  double radialResidual = 0;    // measured distance minus starRadius
  double angularResidual = 0;   // degrees between the star's and the measured direction
  double dAz = 0;               // star azimuth - measured azimuth, -180..180
  double dEv = 0;               // star elevation - measured elevation
  double starX = 0, starY = 0;  // star's projected pixel
};

// Input of the profile adjustment: a measured pixel and its star's direction.
struct FitPoint {
  double x = 0, y = 0;
  double az = 0, ev = 0;
};

// m = k log10(L) + c.
struct PhotometricLine {
  double k = -2.5;
  double c = 6.1;
};

// Integer pixel offsets of the photometric aperture: the disc (distance
// below r) and the background ring (r up to 1.49 r).
struct ApertureOffsets {
  static constexpr int kMaxDisc = 500;
  static constexpr int kMaxRing = 2000;
  int radius = -1;  // the AP.magr the lists were built for
  std::vector<int> discX, discY, ringX, ringY;
};

// Whether the last calibration of the clip was accepted, and on what
// evidence. A fit is accepted only with enough one-to-one links, a small
// mean residual and most of the brightest catalogue stars of the field
// lying on an image star; otherwise the reason says why not.
struct CalibrationVerdict {
  bool asked = false;  // a calibration of the pointing ran on this clip
  bool accepted = false;
  std::string reason;       // empty when accepted: "too few stars", "no match", "poor fit"
  int imageStars = 0;       // star images measured from the star mask
  int links = 0;            // one-to-one links of the final fit
  double meanPixels = -1;   // their mean residual
  int brightStars = 0;      // bright catalogue stars inside the field
  double brightShare = -1;  // share of those with an image star within 1.5 px
  double p90Pixels = -1;    // 90th percentile of the links' residuals
  int outerStars = 0;       // of the bright stars, those in the outer part of the image
  double outerShare = -1;   // share of those with an image star within 1.5 px
  // Base name of the calibrated clip of the same night whose profile the
  // clip was analysed with, its own stars not being enough; empty otherwise.
  std::string nightProfile;
};

// What a batch calibration starts every clip from: the profile and
// photometric calibration points in force when the batch began, so a clip's
// earlier record (perhaps calibrated) does not change where it starts.
struct CalibrationStart {
  bool set = false;
  CameraProfile profile;
  int maxl = 255, minl = 50;
  float maxm = 2.0f, minm = 4.0f, bvf = -0.3f;
};

struct CalibrationState {
  std::vector<StarLink> links;
  std::vector<FitPoint> fitPoints;
  PhotometricLine line;
  ApertureOffsets aperture;
  std::string lineLabel;        // the profile page's photometric line label
  std::string summaryLabel;     // the profile page's summary beside "ddpix lim"
  std::string linkLabel;        // the mask page's manual-link prompt
  CalibrationVerdict verdict;   // of the clip's last calibration
  CalibrationStart batchStart;     // set while a batch calibrates its clips
  CalibrationStart batchFallback;  // the profile in force when the batch began
  // By clip line: the profile in force when the clip's directory was read
  // (the directory's profile file, else the settings' profile), which a
  // clip without a record takes too.
  std::vector<CalibrationStart> clipStarts;
  // By clip line, set between the batch and its night pass: the line of the
  // calibrated clip whose profile a clip that could not be calibrated takes
  // (-1: none), and why the clip could not be calibrated itself.
  std::vector<int> nightDonors;
  std::vector<std::string> nightReasons;
};

}  // namespace kv2
