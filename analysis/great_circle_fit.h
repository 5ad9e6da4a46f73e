// The great circle of a trail: every object's centre converted to horizontal
// and equatorial coordinates, the plane through the origin that best fits
// the unit vectors (its normal is the pole), and each object's nearest point
// on that circle with its distance.
#pragma once

#include <cstdio>

#include "analysis/analysis_run.h"
#include "analysis/sky_mapping.h"
#include "analysis/sky_vector.h"

namespace kv2 {

struct GreatCircleFit {
  Vec3 pole{0, 0, 1};       // unit normal of the fitted plane
  double raP = 0, dcP = 0;  // the pole, degrees
  double meanErr = 0;       // mean err of the passed points (0 when none)
  double maxErr = -1;       // largest err of the passed points, -1 when none
  int passed = 0;
  bool raMajor = true;  // the trail moves mainly in right ascension
  // Field-order evidence: sums of the products of successive steps in x and y,
  // and the number of zig-zags (both products negative).
  double SX = 0, SY = 0;
  int Z = 0;
};

// Pole of the plane through the origin that fits the points with the given
// second-moment sums (Sxx, Syy, Szz, Sxy, Sxz, Syz): one component of the
// normal is fixed to 1 (the best conditioned one) and the other two solve the
// normal equations; the result is normalised with that component positive.
// Returns false (pole untouched) when the points do not span a plane.
bool poleFromSums(const double sums[6], Vec3* pole, double* d3);

// Fits the great circle of trail t. With threshold > 0, objects whose err
// (from an earlier fit) exceeds it get pass = 0 and stay out of the fit; with
// threshold < 0 every object passes. Sets raFit, decFit, err of all objects
// and raP, dcP of the trail. Writes its log lines when log is not null.
GreatCircleFit fitGreatCircle(AnalysisRun& run, Trail& t, int trailIndex, double threshold,
                              const SkyMapping& sky, FILE* log);

// Magnitude of a light sum on the photometric line in force.
inline double magnitudeOf(double L, double k, double c) {
  return L >= 1.0 ? k * std::log10(L) + c : c;
}

}  // namespace kv2
