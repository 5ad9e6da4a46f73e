// Finding which image stars are which catalogue stars when the profile is
// only roughly right: a pointing a few degrees off, a roll of a few degrees
// and a field of view some per cent off move every projected star by tens
// of pixels, far beyond any link radius. Near the axis such errors act on
// the image as one similarity (shift, rotation, scale), so the first match
// votes over the similarities that carry a pair of bright catalogue stars
// onto a pair of bright image stars and keeps the one under which most stars
// find a partner. Links are then made one to one: mutual nearest neighbours
// within a radius.
#pragma once

#include <vector>

namespace kv2 {

struct PlanePoint {
  double x = 0, y = 0;
};

// q = scale x R(angle) x (p - from) + to: a catalogue star projected at p
// lies at q in the image.
struct Similarity {
  double scale = 1, angleRad = 0;
  PlanePoint from, to;
  PlanePoint apply(const PlanePoint& p) const;
};

struct SimilarityLimits {
  double minScale = 0.87, maxScale = 1.15;
  double maxAngleRad = 0.14;      // about 8 degrees
  double maxShift = 60;           // pixels, of the image centre
  PlanePoint centre;              // the image centre the shift is measured at
  double radius = 5;              // pixels within which a star finds its partner
  int brightImage = 20;           // the pairs are taken from this many brightest image stars
  int brightCatalogue = 40;       // ... and this many brightest catalogue stars
  double minPairSeparation = 40;  // pixels between the two image stars of a pair
};

struct SimilarityMatch {
  int matches = 0;  // unique partners under the best similarity (0: none found)
  double meanDistance = 0;
  Similarity transform;
};

// image and catalogue ordered brightest first (the catalogue's positions
// projected through the rough profile). Returns the similarity under which
// the most catalogue stars find a distinct image star within limits.radius.
SimilarityMatch findSimilarity(const std::vector<PlanePoint>& image,
                               const std::vector<PlanePoint>& catalogue,
                               const SimilarityLimits& limits);

struct PointPair {
  int a = -1, b = -1;
  double distance = 0;
};

// The pairs (i of a, j of b) that are each other's nearest neighbour and lie
// within radius of each other, in the order of a.
std::vector<PointPair> mutualNearest(const std::vector<PlanePoint>& a,
                                     const std::vector<PlanePoint>& b, double radius);

}  // namespace kv2
