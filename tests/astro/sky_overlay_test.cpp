#include "astro/calibration/sky_overlay.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace kv2 {
namespace {

FrameImage blank(int w, int h) {
  FrameImage image;
  image.header.biWidth = w;
  image.header.biHeight = h;
  image.pixels.assign(static_cast<size_t>(w) * h * 3, 0);
  return image;
}

// Pixels whose red byte is set.
std::set<std::pair<int, int>> redPixels(const FrameImage& image) {
  std::set<std::pair<int, int>> out;
  for (int y = 0; y < image.header.biHeight; ++y)
    for (int x = 0; x < image.header.biWidth; ++x)
      if (image.pixels[3 * (y * image.header.biWidth + x) + 2]) out.insert({x, y});
  return out;
}

TEST(SkyOverlay, CrossArmsAreClippedAtTheEdges) {
  FrameImage image = blank(10, 10);
  drawCross(&image, 1, 8, 99);
  const auto red = redPixels(image);
  // Columns -2..4 of row 8 (0..4 inside) and rows 5..11 of column 1 (5..9 inside).
  EXPECT_EQ(red.size(), 5u + 5u - 1u);
  EXPECT_TRUE(red.count({0, 8}) && red.count({4, 8}) && red.count({1, 5}) && red.count({1, 9}));
  EXPECT_EQ(image.pixels[3 * (8 * 10 + 1) + 2], 99);
  EXPECT_EQ(image.pixels[3 * (8 * 10 + 1) + 1], 0);  // only the red byte
}

TEST(SkyOverlay, LinesStepAlongTheLongerAxisAndSkipOutsidePixels) {
  FrameImage image = blank(10, 10);
  drawLine(&image, 8.0, 1.0, 0.0, 5.0);  // along x, drawn left to right
  auto red = redPixels(image);
  EXPECT_EQ(red.size(), 9u);
  EXPECT_TRUE(red.count({0, 5}) && red.count({4, 3}) && red.count({8, 1}));
  image = blank(10, 10);
  drawLine(&image, 2.0, -5.0, 3.0, 20.0);  // steep, mostly outside
  red = redPixels(image);
  EXPECT_EQ(red.size(), 10u);
  for (auto [x, y] : red) EXPECT_TRUE(x == 2 || x == 3);
}

TEST(SkyOverlay, StarMarkGrowsWithBrightnessAndRespectsTheEdges) {
  struct Case {
    float e, dispmag;
    size_t pixels;
  };
  for (const Case c : {Case{4.5f, 5.0f, 1}, Case{3.5f, 5.0f, 5}, Case{2.5f, 5.0f, 9},
                       Case{1.0f, 5.0f, 13}, Case{2.5f, 3.5f, 5}}) {
    FrameImage image = blank(20, 20);
    drawStarMark(&image, 9.6, 10.4, c.e, c.dispmag);  // rounds to (10, 10)
    EXPECT_EQ(redPixels(image).size(), c.pixels) << c.e << " " << c.dispmag;
  }
  // In the corner the mark keeps to the image.
  FrameImage image = blank(4, 4);
  drawStarMark(&image, 0.0, 0.0, 0.0f, 5.0f);
  EXPECT_EQ(redPixels(image),
            (std::set<std::pair<int, int>>{{0, 0}, {1, 0}, {2, 0}, {0, 1}, {0, 2}, {1, 1}}));
  // Rounded onto column 4, just outside: only the pixels to its left are drawn.
  image = blank(4, 4);
  drawStarMark(&image, 3.6, 1.0, 0.0f, 5.0f);
  for (auto [x, y] : redPixels(image)) EXPECT_LT(x, 4);
}

TEST(SkyOverlay, PlotPointUsesTheColourTable) {
  FrameImage image = blank(3, 3);
  plotPoint(&image, 1, 1, 7);
  plotPoint(&image, 2, 2, 9);               // no such colour
  plotPoint(&image, 3, 0, 1);               // outside
  EXPECT_EQ(image.pixels[3 * 4], 255);      // blue
  EXPECT_EQ(image.pixels[3 * 4 + 1], 255);  // green
  EXPECT_EQ(image.pixels[3 * 4 + 2], 0);    // red
  EXPECT_EQ(redPixels(image).size(), 0u);
  EXPECT_EQ(image.pixels[3 * 8], 0);
}

}  // namespace
}  // namespace kv2
