// The residual graph "r": where its frame and points fall, which points are
// left out, and that it never writes outside the picture.
#include "astro/calibration/residual_graph.h"

#include <gtest/gtest.h>

#include "astro/calibration/mask_layer.h"

namespace kv2 {
namespace {

struct Picture {
  FrameImage image;
  Picture(int w, int h, uint8_t grey = 90) {
    sizeLayer(&image, w, h);
    std::fill(image.pixels.begin(), image.pixels.end(), grey);
  }
  const uint8_t* at(int x, int y) const {
    return &image.pixels[3 * (static_cast<size_t>(y) * image.header.biWidth + x)];
  }
};

StarLink linkAt(double radius, double angular, double radial, int star = 3) {
  StarLink l;
  l.star = star;
  l.starRadius = radius;
  l.angularResidual = angular;
  l.radialResidual = radial;
  return l;
}

TEST(ResidualGraph, PointsSitWhereTheResidualsSay) {
  struct Case {
    double angular, radial;
    bool red, cyan;
  };
  const Case cases[] = {
      {0.1, 0.2, true, true},    {0.5, -0.6, true, true},  {1.01, 1.5, false, true},
      {1.01, -1.5, false, true}, {0.3, 2.05, true, false}, {0.0, -2.5, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.angular << " " << c.radial);
    Picture p(640, 480);
    ASSERT_EQ(drawResidualGraph({linkAt(101.7, c.angular, c.radial)}, &p.image), 1);
    const int x0 = 316, base = 275, col = 417;  // 640/2 - 4, 480 - 205, int(316 + 101.7)
    const int redRow = static_cast<int>(base + 200 * c.angular);
    const int cyanRow = static_cast<int>(base + 100 + 50 * c.radial);
    if (c.red) {
      EXPECT_EQ(p.at(col, redRow)[2], 255);
      EXPECT_EQ(p.at(col, redRow)[1], 0);
    }
    if (c.cyan) {
      EXPECT_EQ(p.at(col, cyanRow)[0], 255);
      EXPECT_EQ(p.at(col, cyanRow)[1], 255);
    }
    // The band is black elsewhere in the point's column, the zero lines aside.
    EXPECT_EQ(
        p.at(col, base + 50)[0] + p.at(col, base + 50)[2],
        (c.red && redRow == base + 50 ? 255 : 0) + (c.cyan && cyanRow == base + 50 ? 255 : 0));
    EXPECT_EQ(p.at(x0 + 1, base)[2], 255);        // red zero line
    EXPECT_EQ(p.at(x0 + 1, base + 100)[0], 255);  // cyan zero line
    EXPECT_EQ(p.at(x0 + 1, base + 200)[1], 255);  // cyan top line over the picture
    EXPECT_EQ(p.at(x0 + 1, base + 200)[2], 90);
    EXPECT_EQ(p.at(x0 + 320, base + 10)[2], 255);  // red right edge
    EXPECT_EQ(p.at(x0 - 1, base + 10)[0], 90);     // left of the panel untouched
  }
}

TEST(ResidualGraph, UnlinkedLinksAndFarColumnsDrawNoPoint) {
  Picture empty(640, 480);
  EXPECT_EQ(drawResidualGraph({}, &empty.image), 0);
  EXPECT_EQ(empty.at(400, 300)[0], 90);
  Picture p(640, 480);
  ASSERT_EQ(drawResidualGraph({linkAt(50, 0.2, 0.2, -1), linkAt(900, 0.2, 0.2)}, &p.image), 1);
  EXPECT_EQ(p.at(366, 315)[2], 0);  // no red point of the unlinked one
  EXPECT_EQ(p.at(366, 385)[0], 0);
}

TEST(ResidualGraph, SmallPicturesAreNotOverrun) {
  for (auto [w, h] : {std::pair{8, 8}, {1, 300}, {300, 1}, {40, 210}}) {
    Picture p(w, h);
    const size_t size = p.image.pixels.size();
    drawResidualGraph({linkAt(3, 0.5, 0.5), linkAt(1e9, 1e9, -1e9)}, &p.image);
    EXPECT_EQ(p.image.pixels.size(), size);
  }
}

}  // namespace
}  // namespace kv2
