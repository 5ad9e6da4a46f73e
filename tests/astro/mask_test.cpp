#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "astro/calibration/mask_auto.h"
#include "astro/calibration/mask_layer.h"
#include "astro/calibration/mask_view.h"

namespace kv2 {
namespace {

// A layer of w x h with every grey byte `grey`.
FrameImage layerOf(int w, int h, uint8_t grey = 0) {
  FrameImage layer;
  sizeLayer(&layer, w, h);
  for (int i = 0; i < w * h; ++i) layer.pixels[3 * i + kMaskGreyByte] = grey;
  return layer;
}

uint8_t& flags(FrameImage& layer, int x, int y) {
  return layer.pixels[3 * (y * layerWidth(layer) + x) + kMaskFlagByte];
}
uint8_t& grey(FrameImage& layer, int x, int y) {
  return layer.pixels[3 * (y * layerWidth(layer) + x) + kMaskGreyByte];
}
uint8_t& detect(FrameImage& layer, int x, int y) {
  return layer.pixels[3 * (y * layerWidth(layer) + x) + kMaskDetectByte];
}

int countWith(FrameImage& layer, uint8_t bits) {
  int n = 0;
  for (int y = 0; y < layerHeight(layer); ++y)
    for (int x = 0; x < layerWidth(layer); ++x) n += (flags(layer, x, y) & bits) == bits ? 1 : 0;
  return n;
}

TEST(MaskPaint, BrushDiametersTouchRoundishAreas) {
  for (auto [d, pixels] : {std::pair{1, 1}, {2, 5}, {3, 9}, {4, 21}}) {
    FrameImage layer = layerOf(11, 11);
    paintDot(&layer, 5, 5, maskPaintValues(kKindArea, false), d);
    EXPECT_EQ(countWith(layer, kMaskArea), pixels) << "d = " << d;
  }
  FrameImage layer = layerOf(11, 11);
  paintDot(&layer, 0, 10, maskPaintValues(kKindArea, false), 4);  // in a corner
  EXPECT_EQ(countWith(layer, kMaskArea), 8);
}

TEST(MaskPaint, EachKindPaintsAndErasesItsOwnBits) {
  struct Case {
    int kind;
    bool erase;
    uint8_t before, after;
  };
  for (const Case c :
       {Case{kKindDetectionArea, false, 0xF7, 0x00}, Case{kKindDetectionArea, true, 0xF7, 0xF6},
        Case{kKindArea, false, 0x00, 0x02}, Case{kKindArea, true, 0xFF, 0xFD},
        Case{kKindScintillation, false, 0x02, 0xF2}, Case{kKindScintillation, true, 0xFF, 0x0F},
        Case{kKindOptional, false, 0x00, 0x04}, Case{kKindOptional, true, 0xFF, 0xFB}}) {
    FrameImage layer = layerOf(3, 3);
    flags(layer, 1, 1) = c.before;
    paintDot(&layer, 1, 1, maskPaintValues(c.kind, c.erase), 1);
    EXPECT_EQ(flags(layer, 1, 1), c.after) << c.kind << (c.erase ? " erase" : " paint");
  }
}

TEST(MaskPaint, LinesAndFillCoverTheirPixels) {
  FrameImage layer = layerOf(10, 10);
  paintLine(&layer, 9, 2, -3, 8, maskPaintValues(kKindArea, false), 1);
  EXPECT_EQ(countWith(layer, kMaskArea), 10);  // x = 0..9 inside; -3..-1 skipped
  EXPECT_TRUE(flags(layer, 9, 2) & kMaskArea);
  // From (-3, 8): at x = 0 the line is at 8 - 6 x 3 / 12 = 6.5, truncated to 6.
  EXPECT_TRUE(flags(layer, 0, 6) & kMaskArea);
  EXPECT_TRUE(flags(layer, 1, 6) & kMaskArea);
  fillAll(&layer, kKindOptional);
  EXPECT_EQ(countWith(layer, kMaskOptional), 100);
  clearAll(&layer, kKindArea);
  EXPECT_EQ(countWith(layer, kMaskArea), 0);
  EXPECT_EQ(countWith(layer, kMaskOptional), 100);
}

TEST(MaskPaint, DetectionAreaRectangleExcludesEverythingElse) {
  FrameImage layer = layerOf(8, 6);
  flags(layer, 3, 3) = kMaskArea;
  paintRect(&layer, 5, 4, 2, 1, kKindDetectionArea, false);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) {
      const bool inside = x >= 2 && x <= 5 && y >= 1 && y <= 4;
      EXPECT_EQ(flags(layer, x, y), inside ? 0 : kMaskOptional) << x << "," << y;
    }
  flags(layer, 0, 0) = 0xFF;
  paintRect(&layer, -5, -5, 0, 0, kKindDetectionArea, true);  // erasing clears the rectangle
  EXPECT_EQ(flags(layer, 0, 0), 0);
  EXPECT_EQ(flags(layer, 1, 0), kMaskOptional);
  paintRect(&layer, 6, 0, 20, 20, kKindScintillation, false);
  EXPECT_EQ(countWith(layer, kMaskScintillation), 2 * 6);
}

TEST(MaskRegions, ClassifiesFourConnectedRegionsByTheirExtent) {
  FrameImage layer = layerOf(12, 6);
  // A 3-pixel region (extent 2), a 6-pixel bar (extent 5), and a lone pixel
  // touching the bar only diagonally.
  for (auto [x, y] : {std::pair{0, 0}, {1, 0}, {1, 1}}) flags(layer, x, y) = 0xF0;
  for (int x = 4; x < 10; ++x) flags(layer, x, 3) = 0xF4;
  flags(layer, 10, 4) = 0xF0;
  flags(layer, 11, 5) = 0x20;  // only part of the bits: left alone
  EXPECT_EQ(classifyRegions(&layer, 0xF0, 0xF0, 0x00, 4), 3);
  EXPECT_EQ(flags(layer, 1, 1), 0xF0);
  EXPECT_EQ(flags(layer, 4, 3), 0x04);  // the bar lost its star bits, kept the others
  EXPECT_EQ(flags(layer, 9, 3), 0x04);
  EXPECT_EQ(flags(layer, 10, 4), 0xF0);
  EXPECT_EQ(flags(layer, 11, 5), 0x20);
  EXPECT_EQ(countWith(layer, kMaskWork), 0);
}

TEST(StarMask, MarksPointStarsButNotLargeBlobsOrAreaMasks) {
  FrameImage layer = layerOf(100, 60, 20);
  // A star: a bright pixel with a dimmer ring.
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) grey(layer, 20 + dx, 20 + dy) = 60;
  grey(layer, 20, 20) = 120;
  // The same star under the area mask.
  grey(layer, 20, 45) = 120;
  flags(layer, 20, 45) = kMaskArea;
  // A flat bright blob of 30 x 30 pixels.
  for (int y = 15; y < 45; ++y)
    for (int x = 55; x < 85; ++x) grey(layer, x, y) = 200;
  flags(layer, 90, 5) = 0xF0;  // an old star mask is cleared first
  starMask(&layer, 3.0f, 3, 20);
  EXPECT_EQ(flags(layer, 20, 20), 0xF0);
  EXPECT_EQ(flags(layer, 21, 20), 0xF0);  // brush of diameter 3
  EXPECT_EQ(flags(layer, 20, 45), kMaskArea);
  EXPECT_EQ(flags(layer, 90, 5), 0);
  int onBlob = 0;
  for (int y = 10; y < 50; ++y)
    for (int x = 50; x < 90; ++x) onBlob += (flags(layer, x, y) & 0xF0) ? 1 : 0;
  EXPECT_EQ(onBlob, 0);
  EXPECT_GT(countWith(layer, 0xF0), 0);
  EXPECT_EQ(countWith(layer, kMaskWork), 0);
}

struct Spot {
  double x, y;
};

// Grey levels a scene adds to the sky at pixel (x, y).
using Scene = std::function<double(int x, int y)>;

// Star images at spots: Gaussians of 1 pixel standard deviation and the
// given height.
Scene starsAt(std::vector<Spot> spots, double height) {
  return [spots = std::move(spots), height](int x, int y) {
    double v = 0;
    for (const Spot& s : spots)
      v += height * std::exp(-((x - s.x) * (x - s.x) + (y - s.y) * (y - s.y)) / 2.0);
    return v;
  };
}

// The peak-hold still of `frames` frames of a sky sloping from grey 30 to 60
// and the scene, with Gaussian noise of sigma.
FrameImage peakHoldStill(int w, int h, int frames, double sigma, const Scene& scene) {
  std::vector<double> sky(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      sky[static_cast<size_t>(y) * w + x] = 30.0 + 30.0 * x / w + (scene ? scene(x, y) : 0.0);
  std::mt19937 random(12345);
  std::normal_distribution<double> noise(0.0, sigma);
  FrameImage layer = layerOf(w, h);
  for (int f = 0; f < frames; ++f)
    for (int i = 0; i < w * h; ++i) {
      const double v = std::clamp(sky[i] + noise(random) + 0.5, 0.0, 255.0);
      uint8_t& g = layer.pixels[3 * i + kMaskGreyByte];
      g = std::max(g, static_cast<uint8_t>(v));
    }
  return layer;
}

// The number of star-mask regions.
int regionsOf(FrameImage& layer) {
  return classifyRegions(&layer, kMaskScintillation, kMaskScintillation, 0, INT_MAX);
}

// A noisy still, most of all the peak-hold of many frames, has maxima of
// its noise well above the default level of 3: the masks go on star images
// standing out of the measured noise, not on the noise. (The level alone
// marked some thousand regions on the still of 80 frames, and on the others
// joined noise and stars into regions too large to keep, losing the stars.)
TEST(StarMask, MarksTheStarsOfANoisyStillButNotItsNoise) {
  struct Case {
    const char* what;
    int frames;
    double sigma;
  };
  const Case cases[] = {
      {"one frame", 1, 3.0},
      {"peak-hold of 80 frames", 80, 3.3},
      {"peak-hold of 100 frames, strong noise", 100, 8.0},
  };
  std::vector<Spot> spots;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 3; ++j) spots.push_back({30.3 + 80 * i, 40.6 + 80 * j});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FrameImage noise = peakHoldStill(320, 240, c.frames, c.sigma, nullptr);
    starMask(&noise, 3.0f, 3, 20);
    EXPECT_LE(regionsOf(noise), 6);

    FrameImage stars = peakHoldStill(320, 240, c.frames, c.sigma, starsAt(spots, 8 * c.sigma));
    starMask(&stars, 3.0f, 3, 20);
    for (const Spot& s : spots)
      EXPECT_EQ(flags(stars, static_cast<int>(s.x + 0.5), static_cast<int>(s.y + 0.5)),
                kMaskScintillation)
          << s.x << " " << s.y;
    EXPECT_LE(regionsOf(stars), static_cast<int>(spots.size()) + 6);
  }
}

// Lines run on where a star ends: a meteor's trail, the edge of unmasked
// dark ground and the strokes of the time stamp get no star masks, however
// far they stand out of the noise (pieces of them outshone every star in
// the first match of a calibration); the stars beside them do.
TEST(StarMask, LeavesTrailsTheGroundsEdgeAndLetters) {
  const Scene stars = starsAt({{60.3, 70.6}, {180.6, 60.2}}, 25.0);
  // Distance across the trail from (40, 115) to (200, 95).
  auto across = [](int x, int y) { return (y - (120 - x / 8.0)) * std::cos(std::atan(1 / 8.0)); };
  const Scene scene = [&](int x, int y) {
    if (y < 16) return 5.0 - (30.0 + 30.0 * x / 240);  // the ground: grey 5
    const double d = across(x, y);
    return stars(x, y) + (x >= 40 && x <= 200 ? 40 * std::exp(-d * d / 2) : 0);
  };
  FrameImage layer = peakHoldStill(240, 160, 80, 3.3, scene);
  // Letters as the capture program stamps them: strokes 2 pixels wide of
  // grey 220, an "E" and a "7".
  auto stroke = [&](int x0, int y0, int x1, int y1) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) grey(layer, x, y) = 220;
  };
  stroke(20, 130, 21, 143);
  stroke(20, 142, 29, 143);
  stroke(20, 136, 27, 137);
  stroke(20, 130, 29, 131);
  stroke(36, 142, 45, 143);
  stroke(44, 130, 45, 141);
  starMask(&layer, 3.0f, 3, 20);
  EXPECT_EQ(flags(layer, 60, 71), kMaskScintillation);
  EXPECT_EQ(flags(layer, 181, 60), kMaskScintillation);
  int onLines = 0;
  for (int y = 0; y < 160; ++y)
    for (int x = 0; x < 240; ++x) {
      const bool trail = x >= 36 && x <= 204 && std::fabs(across(x, y)) <= 4;
      const bool edge = y >= 10 && y <= 22;
      const bool letters = x >= 16 && x <= 50 && y >= 126 && y <= 147;
      onLines += (trail || edge || letters) && (flags(layer, x, y) & kMaskScintillation);
    }
  EXPECT_EQ(onLines, 0);
  EXPECT_LE(regionsOf(layer), 4);
}

// A star spreads over more than one pixel; a lone hot pixel is not a star,
// however bright.
TEST(StarMask, LeavesALoneHotPixel) {
  FrameImage layer = layerOf(40, 40, 20);
  grey(layer, 20, 20) = 250;
  starMask(&layer, 3.0f, 3, 20);
  EXPECT_EQ(countWith(layer, kMaskScintillation), 0);
}

TEST(GroundMask, MasksDarkGroundAndTheTextBand) {
  // Sky of grey 80 above row 30, ground of grey 10 below with a bright light.
  FrameImage layer = layerOf(80, 60, 80);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 80; ++x) grey(layer, x, y) = 10;
  flags(layer, 40, 50) = kMaskArea;  // cleared before the new mask is made
  groundMask(&layer, -20.0f, 2, 0, 0);
  EXPECT_TRUE(flags(layer, 10, 27) & kMaskArea);  // ground next to the sky: darker
  EXPECT_TRUE(flags(layer, 10, 31) & kMaskArea);  // within the 2-pixel square
  EXPECT_FALSE(flags(layer, 10, 33) & kMaskArea);
  EXPECT_FALSE(flags(layer, 40, 50) & kMaskArea);
  EXPECT_EQ(countWith(layer, kMaskOptional), 0);  // no text band with 0 rows

  groundMask(&layer, -20.0f, 2, 57, 16);  // band rows 57..72, clipped to 57..59
  EXPECT_EQ(countWith(layer, kMaskOptional), 3 * 80);
  EXPECT_TRUE(flags(layer, 0, 59) & kMaskOptional);
  EXPECT_FALSE(flags(layer, 0, 56) & kMaskOptional);
}

TEST(CaptureMask, ConvertsFlagsAndTheDetectionArea) {
  FrameImage layer = layerOf(60, 60, 50);
  struct Case {
    int x;
    uint8_t flag, grey, after;
  };
  const Case cases[] = {{0, 255, 9, 240}, {1, 248, 9, 240}, {2, 250, 9, 242}, {3, 240, 9, 242},
                        {4, 0, 0, 2},     {5, 0, 9, 0},     {6, 3, 0, 3},     {7, 235, 9, 235}};
  for (const Case& c : cases) {
    flags(layer, c.x, 0) = c.flag;
    grey(layer, c.x, 0) = c.grey;
  }
  detect(layer, 30, 30) = 10;  // below 11: not a detection
  FrameImage plain = layer;
  importCaptureMask(&plain);
  for (const Case& c : cases) EXPECT_EQ(flags(plain, c.x, 0), c.after) << c.x;
  EXPECT_EQ(countWith(plain, kMaskOptional), 0);

  detect(layer, 30, 30) = 11;
  importCaptureMask(&layer);
  EXPECT_FALSE(flags(layer, 10, 10) & kMaskOptional);  // 20 from the detection
  EXPECT_TRUE(flags(layer, 9, 30) & kMaskOptional);
  EXPECT_FALSE(flags(layer, 50, 50) & kMaskOptional);
  EXPECT_EQ(countWith(layer, kMaskOptional), 60 * 60 - 41 * 41);
}

TEST(CaptureMask, ManyDetectionsClearSmallerSquares) {
  FrameImage layer = layerOf(200, 100);
  for (int y = 10; y < 20; ++y)
    for (int x = 10; x < 111; ++x) detect(layer, x, y) = 200;  // 1,010 pixels
  importCaptureMask(&layer);
  EXPECT_FALSE(flags(layer, 120, 29) & kMaskOptional);  // 10 from the corner (110, 19)
  EXPECT_TRUE(flags(layer, 121, 29) & kMaskOptional);
  EXPECT_TRUE(flags(layer, 120, 30) & kMaskOptional);
}

TEST(MaskLayer, InitialLayerTakesTheGreenByteAndTextBandIsClipped) {
  FrameImage still;
  still.header.biWidth = 2;
  still.header.biHeight = 3;
  still.pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
  FrameImage layer = layerOf(5, 5, 99);
  initialMaskLayer(still, &layer);
  EXPECT_EQ(layerWidth(layer), 2);
  EXPECT_EQ(layerHeight(layer), 3);
  EXPECT_EQ(std::vector<uint8_t>(layer.pixels.begin(), layer.pixels.begin() + 18),
            (std::vector<uint8_t>{0, 2, 0, 0, 5, 0, 0, 8, 0, 0, 11, 0, 0, 14, 0, 0, 17, 0}));
  addTextBand(&layer, -1, 2);
  EXPECT_EQ(countWith(layer, kMaskOptional), 2);
  addTextBand(&layer, 2, 1 << 30);
  EXPECT_EQ(countWith(layer, kMaskOptional), 4);
}

TEST(MaskView, TintsEachKind) {
  struct Case {
    uint8_t flag, grey, detect;
    std::vector<uint8_t> bgr;
  };
  const Case cases[] = {
      {0, 100, 0, {100, 100, 100}}, {0, 100, 5, {255, 255, 100}}, {4, 100, 5, {120, 120, 100}},
      {4, 250, 0, {255, 255, 250}}, {2, 100, 30, {60, 110, 60}},  {6, 250, 30, {101, 151, 101}},
      {240, 100, 0, {255, 50, 50}}, {242, 100, 0, {50, 100, 50}},
  };
  for (const Case& c : cases) {
    FrameImage layer = layerOf(1, 1);
    layer.pixels = {c.flag, c.grey, c.detect};
    FrameImage view;
    composeMaskView(layer, &view);
    EXPECT_EQ(std::vector<uint8_t>(view.pixels.begin(), view.pixels.begin() + 3), c.bgr)
        << int(c.flag) << " " << int(c.grey) << " " << int(c.detect);
  }
}

}  // namespace
}  // namespace kv2
