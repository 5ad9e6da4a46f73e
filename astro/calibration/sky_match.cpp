/*
 * Matches image stars to catalogue stars in two stages. findSimilarity tries the similarity that
 * carries an ordered pair of bright catalogue stars onto an ordered pair of bright image stars,
 * and scores it by how many catalogue stars then land near distinct image stars. mutualNearest
 * then links the points one to one. Both rest on PointGrid, a bucket grid over one point set that
 * answers nearest-within-radius queries by scanning only nearby cells.
 */
#include "astro/calibration/sky_match.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace kv2 {
namespace {

// Points bucketed in square cells of the search radius, so a nearest
// neighbour within the radius lies in the 3 x 3 cells around a point.
class PointGrid {
 public:
  // The grid keeps a reference to points, so that vector must outlive the grid and stay unchanged.
  // With no points, or a cell that is not positive, order_ stays empty and every query returns -1.
  PointGrid(const std::vector<PlanePoint>& points, double cell) : points_(points), cell_(cell) {
    if (points.empty() || !(cell > 0)) return;
    minX_ = maxX_ = points[0].x;
    minY_ = maxY_ = points[0].y;
    for (const PlanePoint& p : points) {
      minX_ = std::min(minX_, p.x);
      maxX_ = std::max(maxX_, p.x);
      minY_ = std::min(minY_, p.y);
      maxY_ = std::max(maxY_, p.y);
    }
    // Far-flung points would make a huge grid; clamp it and let cells hold more.
    nx_ = std::clamp(static_cast<int>((maxX_ - minX_) / cell) + 1, 1, 512);
    ny_ = std::clamp(static_cast<int>((maxY_ - minY_) / cell) + 1, 1, 512);
    // Cells are at least the requested size and grow so that nx_ cells span the points: a span of
    // 3000 with cell 5 clamps to 512 cells of about 5.86.
    cellX_ = std::max(cell, (maxX_ - minX_) / nx_ + 1e-9);
    cellY_ = std::max(cell, (maxY_ - minY_) / ny_ + 1e-9);
    // Counting sort: each cell's count goes into the following slot, and the running sum makes
    // start_[c] .. start_[c + 1] that cell's range in order_; fill then places each point index
    // into its cell's range.
    start_.assign(static_cast<size_t>(nx_) * ny_ + 1, 0);
    std::vector<int> cellOf(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
      cellOf[i] = cellIndex(points[i].x, points[i].y);
      ++start_[cellOf[i] + 1];
    }
    for (size_t c = 1; c < start_.size(); ++c) start_[c] += start_[c - 1];
    order_.resize(points.size());
    std::vector<int> fill(start_.begin(), start_.end() - 1);
    for (size_t i = 0; i < points.size(); ++i) order_[fill[cellOf[i]]++] = static_cast<int>(i);
  }

  // The nearest point within radius of (x, y), or -1.
  int nearest(double x, double y, double radius, double* distance) const {
    if (order_.empty() || !std::isfinite(x) || !std::isfinite(y)) return -1;
    if (x < minX_ - radius || x > maxX_ + radius || y < minY_ - radius || y > maxY_ + radius)
      return -1;
    const int gx = std::clamp(static_cast<int>((x - minX_) / cellX_), 0, nx_ - 1);
    const int gy = std::clamp(static_cast<int>((y - minY_) / cellY_), 0, ny_ - 1);
    const int reachX = static_cast<int>(radius / cellX_) + 1;
    const int reachY = static_cast<int>(radius / cellY_) + 1;
    int best = -1;
    double bestD2 = radius * radius;
    for (int cy = std::max(0, gy - reachY); cy <= std::min(ny_ - 1, gy + reachY); ++cy) {
      for (int cx = std::max(0, gx - reachX); cx <= std::min(nx_ - 1, gx + reachX); ++cx) {
        const int c = cy * nx_ + cx;
        for (int k = start_[c]; k < start_[c + 1]; ++k) {
          const PlanePoint& p = points_[order_[k]];
          const double d2 = (p.x - x) * (p.x - x) + (p.y - y) * (p.y - y);
          // A distance equal to the radius still counts, and on equal distance the lower point
          // index wins, so the result does not depend on the order of the buckets.
          if (d2 <= bestD2 && (best < 0 || d2 < bestD2 || order_[k] < best)) {
            best = order_[k];
            bestD2 = d2;
          }
        }
      }
    }
    if (best >= 0 && distance) *distance = std::sqrt(bestD2);
    return best;
  }

 private:
  int cellIndex(double x, double y) const {
    const int gx = std::clamp(static_cast<int>((x - minX_) / cellX_), 0, nx_ - 1);
    const int gy = std::clamp(static_cast<int>((y - minY_) / cellY_), 0, ny_ - 1);
    return gy * nx_ + gx;
  }

  const std::vector<PlanePoint>& points_;
  double cell_ = 1;
  double minX_ = 0, maxX_ = 0, minY_ = 0, maxY_ = 0;
  double cellX_ = 1, cellY_ = 1;
  int nx_ = 1, ny_ = 1;
  std::vector<int> start_, order_;
};

double wrapAngle(double a) {
  while (a > M_PI) a -= 2 * M_PI;
  while (a < -M_PI) a += 2 * M_PI;
  return a;
}

}  // namespace

PlanePoint Similarity::apply(const PlanePoint& p) const {
  const double c = std::cos(angleRad) * scale, s = std::sin(angleRad) * scale;
  const double dx = p.x - from.x, dy = p.y - from.y;
  return {c * dx - s * dy + to.x, s * dx + c * dy + to.y};
}

SimilarityMatch findSimilarity(const std::vector<PlanePoint>& image,
                               const std::vector<PlanePoint>& catalogue,
                               const SimilarityLimits& limits) {
  SimilarityMatch best;
  if (image.size() < 2 || catalogue.size() < 2) return best;
  const PointGrid grid(image, limits.radius);
  const int ni = std::min<int>(limits.brightImage, static_cast<int>(image.size()));
  const int nc = std::min<int>(limits.brightCatalogue, static_cast<int>(catalogue.size()));
  // Which image star a candidate gave a partner already, marked by candidate.
  std::vector<uint32_t> taken(image.size(), 0);
  // Instead of clearing taken for every candidate, each candidate gets a fresh stamp, and an image
  // star counts as taken only while it carries the current stamp.
  uint32_t stamp = 0;
  std::vector<PlanePoint> moved(catalogue.size());
  const double minSep2 = limits.minPairSeparation * limits.minPairSeparation;
  // Length and direction of every catalogue pair, worked out once.
  std::vector<double> pairLength(static_cast<size_t>(nc) * nc), pairAngle(pairLength.size());
  // Catalogue pairs are indexed c1 * nc + c2 and hold the direction from c1 to c2.
  for (int c1 = 0; c1 < nc; ++c1)
    for (int c2 = 0; c2 < nc; ++c2) {
      const double dx = catalogue[c2].x - catalogue[c1].x, dy = catalogue[c2].y - catalogue[c1].y;
      pairLength[c1 * nc + c2] = std::hypot(dx, dy);
      pairAngle[c1 * nc + c2] = std::atan2(dy, dx);
    }
  // Every ordered pair is tried: with the defaults, 20 x 19 image pairs against 40 x 39 catalogue
  // pairs make up to 592,800 candidates, each scored over the whole catalogue.
  for (int i1 = 0; i1 < ni; ++i1) {
    for (int i2 = 0; i2 < ni; ++i2) {
      if (i1 == i2) continue;
      const double ix = image[i2].x - image[i1].x, iy = image[i2].y - image[i1].y;
      const double id2 = ix * ix + iy * iy;
      if (id2 < minSep2) continue;
      const double iAngle = std::atan2(iy, ix), iLength = std::sqrt(id2);
      for (int c1 = 0; c1 < nc; ++c1) {
        for (int c2 = 0; c2 < nc; ++c2) {
          if (c1 == c2) continue;
          const double cLength = pairLength[c1 * nc + c2];
          if (!(cLength > 0)) continue;
          // Example: an image pair 100 pixels apart and a catalogue pair 95 apart give scale
          // 1.053, which lies inside 0.87 .. 1.15.
          const double scale = iLength / cLength;
          if (scale < limits.minScale || scale > limits.maxScale) continue;
          const double angle = wrapAngle(iAngle - pairAngle[c1 * nc + c2]);
          if (std::fabs(angle) > limits.maxAngleRad) continue;
          // The candidate maps catalogue star c1 exactly onto image star i1 and turns the c1-c2
          // direction onto the i1-i2 direction.
          Similarity t{scale, angle, catalogue[c1], image[i1]};
          // The shift is measured where the candidate moves the image centre, so a rotation about
          // a far star that swings the centre away is rejected.
          const PlanePoint centre = t.apply(limits.centre);
          if (std::hypot(centre.x - limits.centre.x, centre.y - limits.centre.y) > limits.maxShift)
            continue;
          // Score: distinct image stars that some catalogue star lands on.
          ++stamp;
          int count = 0;
          double sum = 0;
          for (size_t k = 0; k < catalogue.size(); ++k) {
            const PlanePoint q = t.apply(catalogue[k]);
            double d = 0;
            const int hit = grid.nearest(q.x, q.y, limits.radius, &d);
            if (hit < 0 || taken[hit] == stamp) continue;
            taken[hit] = stamp;
            ++count;
            sum += d;
          }
          const double mean = count ? sum / count : 0;
          // A strictly larger count wins. On an equal count the smaller mean distance wins, so
          // among exact ties the first candidate tried is kept.
          if (count > best.matches ||
              (count == best.matches && count > 0 && mean < best.meanDistance)) {
            best.matches = count;
            best.meanDistance = mean;
            best.transform = t;
          }
        }
      }
    }
  }
  return best;
}

std::vector<PointPair> mutualNearest(const std::vector<PlanePoint>& a,
                                     const std::vector<PlanePoint>& b, double radius) {
  std::vector<PointPair> pairs;
  if (a.empty() || b.empty() || !(radius > 0)) return pairs;
  const PointGrid gridA(a, radius), gridB(b, radius);
  for (size_t i = 0; i < a.size(); ++i) {
    double d = 0;
    const int j = gridB.nearest(a[i].x, a[i].y, radius, &d);
    if (j < 0) continue;
    // Requiring that b[j]'s nearest point in a be i makes the pairing one to one: each point of b
    // is the partner of at most one point of a.
    if (gridA.nearest(b[j].x, b[j].y, radius, nullptr) != static_cast<int>(i)) continue;
    pairs.push_back({static_cast<int>(i), j, d});
  }
  return pairs;
}

}  // namespace kv2
