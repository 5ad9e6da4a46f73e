// Automatic links from star-mask regions, link selection and cycling through
// the nearest stars, outlier relinking and the fit points.
#include "astro/calibration/star_links.h"

#include <gtest/gtest.h>

#include "astro/calibration/mask_layer.h"
#include "core/app_state.h"
#include "tests/astro/calibration_fixture.h"

namespace kv2::test {
namespace {

using StarLinks = CalibrationFixture;

// A layer of grey 10 with star-mask discs of grey 60 at the given pixels.
void layerWithBlobs(AppState& st, const std::vector<std::pair<int, int>>& centres, int grey = 60) {
  sizeLayer(&st.maskLayer, 640, 480);
  for (size_t i = 0; i < st.maskLayer.pixels.size(); i += 3) st.maskLayer.pixels[i + 1] = 10;
  for (auto [cx, cy] : centres)
    for (int y = cy - 1; y <= cy + 1; ++y)
      for (int x = cx - 1; x <= cx + 1; ++x) {
        uint8_t* px = &st.maskLayer.pixels[3 * (static_cast<size_t>(y) * 640 + x)];
        px[0] = kMaskScintillation;
        px[1] = static_cast<uint8_t>(grey);
      }
}

TEST_F(StarLinks, AutoLinkMeasuresEachRegionAndLinksItsStar) {
  // Pixel centres lie on whole numbers, as for meteor centroids: a disc
  // around pixel (100, 200) measures at (100, 200).
  const int a = starAtPixel(100, 200);
  const int b = starAtPixel(400, 300, 2.0f);
  layerWithBlobs(st(), {{100, 200}, {400, 300}, {3, 100}});  // the third lies in the left margin
  // A star mask that also carries the optional bit still counts.
  st().maskLayer.pixels[3 * (static_cast<size_t>(301) * 640 + 401)] |= kMaskOptional;
  ASSERT_EQ(autoLink(st()), 2);
  const auto& links = st().calibration.links;
  EXPECT_EQ(links[0].star, a);
  EXPECT_EQ(links[1].star, b);
  EXPECT_NEAR(links[0].x, 100.0, 1e-9);
  EXPECT_NEAR(links[0].y, 200.0, 1e-9);
  EXPECT_EQ(links[0].blobPixels, 9);
  EXPECT_EQ(links[0].blobExtent, 4);
  EXPECT_EQ(links[0].px, 100);
  EXPECT_EQ(links[0].py, 200);
  EXPECT_NEAR(links[0].angularResidual, 0.0, 1e-3);
  EXPECT_NEAR(links[0].starX, 100.0, 0.01);
  // Aperture: 9 pixels 50 above the ring's background.
  EXPECT_NEAR(links[0].lsum, 450.0, 1e-9);
  EXPECT_EQ(buildFitPoints(st()), 2);
}

TEST_F(StarLinks, RegionsThatGiveNoPositionMakeNoLink) {
  starAtPixel(100.5, 200.5);
  layerWithBlobs(st(), {{100, 200}}, 0);  // grey sum 0
  EXPECT_EQ(autoLink(st()), 0);
  layerWithBlobs(st(), {{100, 200}});
  st().maskLayer.pixels[3 * (static_cast<size_t>(200) * 640 + 100)] |=
      kMaskArea;  // not star mask alone
  ASSERT_EQ(autoLink(st()), 1);
  EXPECT_EQ(st().calibration.links[0].blobPixels, 8);
}

TEST_F(StarLinks, ClicksCycleThroughTheThreeNearestStarsAndNone) {
  const int s1 = starAtPixel(302, 200);
  const int s2 = starAtPixel(304, 200);
  const int s3 = starAtPixel(306, 200);
  starAtPixel(320, 200);  // beyond the 7-pixel limit
  refreshVisibleStars(st());
  StarLink link;
  link.x = 300;
  link.y = 200;
  double az, ev;
  pixelDirection(st(), 300, 200, &az, &ev, &link.ra, &link.dec);
  link.az = az;
  link.ev = ev;
  st().calibration.links.push_back(link);
  EXPECT_EQ(selectLink(st(), 315, 215), 0);  // 30 city-block pixels
  EXPECT_EQ(selectLink(st(), 316, 215), -1);
  const int expected[] = {s1, s2, s3, -1, s1};
  for (int e : expected) EXPECT_EQ(clickLink(st(), 0, false), e);
  EXPECT_NEAR(st().calibration.links[0].starX, 302, 0.01);
  EXPECT_EQ(clickLink(st(), 0, true), -1);
}

TEST_F(StarLinks, OutliersAreRelinkedAndTheRestStay) {
  // Six links on their stars and one linked to a star 6 pixels off with no
  // other star near: it is left without a star.
  std::vector<std::pair<double, double>> at = {{100, 100}, {200, 300}, {300, 150}, {400, 350},
                                               {500, 200}, {250, 250}, {350, 100}};
  for (auto [x, y] : at) {
    StarLink link;
    link.x = x;
    link.y = y;
    pixelDirection(st(), x, y, &link.az, &link.ev, &link.ra, &link.dec);
    st().calibration.links.push_back(link);
  }
  for (size_t i = 0; i + 1 < at.size(); ++i)
    linkResiduals(st(), &st().calibration.links[i], starAtPixel(at[i].first, at[i].second));
  const int far = starAtPixel(350, 106);
  refreshVisibleStars(st());
  linkResiduals(st(), &st().calibration.links.back(), far);
  EXPECT_EQ(linkStatistics(st().calibration.links).worst, 6);
  EXPECT_EQ(relinkOutliers(st()), 1);
  EXPECT_EQ(st().calibration.links.back().star, -1);
  EXPECT_EQ(relinkOutliers(st()), 0);  // all within 2 standard deviations
  for (size_t i = 0; i + 1 < at.size(); ++i) EXPECT_GE(st().calibration.links[i].star, 0);
  EXPECT_EQ(linkStatistics(st().calibration.links).count, 6);
  EXPECT_EQ(buildFitPoints(st()), 6);
}

TEST_F(StarLinks, ManualLinkNeedsAStarNearTheStart) {
  const int s = starAtPixel(200, 200);
  refreshVisibleStars(st());
  EXPECT_EQ(manualLink(st(), 260, 200, 262, 201), -1);
  EXPECT_EQ(st().calibration.linkLabel, "No star is near, click again");
  EXPECT_EQ(manualLink(st(), 210, 205, 203, 201), 0);
  EXPECT_EQ(st().calibration.links[0].star, s);
  EXPECT_EQ(st().calibration.linkLabel, "Click Star 2 (yellow)");
  EXPECT_NEAR(st().calibration.links[0].starX, 200, 0.01);
  EXPECT_DOUBLE_EQ(st().calibration.links[0].x, 203);
  clearLinks(st());
  EXPECT_TRUE(st().calibration.links.empty());
}

}  // namespace
}  // namespace kv2::test
