// The first match of image stars to catalogue stars and the one-to-one links:
// a known similarity is found again among stars that have no partner, and
// no star is linked twice.
#include "astro/calibration/sky_match.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace kv2 {
namespace {

TEST(MutualNearest, LinksEachStarOnceAndOnlyToItsNearest) {
  // Image star 0 and 1 both lie nearest catalogue star 0; only 0 gets it.
  // Image star 2 has catalogue star 1 within the radius but star 1 is
  // nearer image star 3. Image star 4 has nothing within the radius.
  const std::vector<PlanePoint> image = {{10, 10}, {12, 10}, {50, 50}, {51, 50}, {200, 200}};
  const std::vector<PlanePoint> catalogue = {{10.5, 10}, {51.2, 50}, {205, 200}};
  const std::vector<PointPair> pairs = mutualNearest(image, catalogue, 3.0);
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[0].a, 0);
  EXPECT_EQ(pairs[0].b, 0);
  EXPECT_EQ(pairs[1].a, 3);
  EXPECT_EQ(pairs[1].b, 1);
  EXPECT_NEAR(pairs[1].distance, 0.2, 1e-9);
  EXPECT_TRUE(mutualNearest({}, catalogue, 3.0).empty());
}

// A field of stars seen through a known similarity, with stars on either
// side that have no partner (faint ones, ones off the image).
struct Field {
  std::vector<PlanePoint> image, catalogue;
};

Field makeField(const Similarity& truth, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> x(0, 640), y(0, 480), jitter(-0.3, 0.3);
  Field f;
  for (int i = 0; i < 120; ++i) {
    const PlanePoint c{x(rng), y(rng)};
    f.catalogue.push_back(c);
    if (i % 5 == 4) continue;  // not seen in the image
    const PlanePoint q = truth.apply(c);
    f.image.push_back({q.x + jitter(rng), q.y + jitter(rng)});
    if (i % 7 == 0) f.image.push_back({x(rng), y(rng)});  // a star the catalogue lacks
  }
  return f;
}

TEST(FindSimilarity, FindsTheKnownSimilarityAmongUnpartneredStars) {
  const PlanePoint centre{320, 240};
  const struct {
    double scale, angleDeg, dx, dy;
  } cases[] = {{1.0, 0, 0, 0}, {1.1, 3, 30, -20}, {0.9, -6, -45, 35}, {1.05, 7, 50, 10}};
  SimilarityLimits limits;
  limits.centre = centre;
  limits.minPairSeparation = 64;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.angleDeg);
    const Similarity truth{
        c.scale, c.angleDeg * M_PI / 180, centre, {centre.x + c.dx, centre.y + c.dy}};
    const Field f = makeField(truth, 11);
    const SimilarityMatch m = findSimilarity(f.image, f.catalogue, limits);
    EXPECT_GE(m.matches, 60);
    for (const PlanePoint& p : {PlanePoint{0, 0}, PlanePoint{640, 480}, centre}) {
      const PlanePoint want = truth.apply(p), got = m.transform.apply(p);
      EXPECT_NEAR(got.x, want.x, 3.0);
      EXPECT_NEAR(got.y, want.y, 3.0);
    }
  }
}

TEST(FindSimilarity, UnrelatedSkiesMatchOnlyByChance) {
  SimilarityLimits limits;
  limits.centre = {320, 240};
  const Field a = makeField({1, 0, {0, 0}, {0, 0}}, 1);
  const Field b = makeField({1, 0, {0, 0}, {0, 0}}, 2);
  const SimilarityMatch m = findSimilarity(a.image, b.catalogue, limits);
  EXPECT_LT(m.matches, 20);
  // Outside the limits (a 20 degree roll) nothing is searched.
  const Field rolled = makeField({1, 20 * M_PI / 180, {320, 240}, {320, 240}}, 3);
  EXPECT_LT(findSimilarity(rolled.image, rolled.catalogue, limits).matches, 20);
  EXPECT_EQ(findSimilarity({{1, 1}}, rolled.catalogue, limits).matches, 0);
}

}  // namespace
}  // namespace kv2
