// The photometric line from its calibration points, the aperture, and the
// least-squares fit with its bounds and fallbacks.
#include "astro/calibration/photometric_fit.h"

#include <gtest/gtest.h>

#include <cmath>

#include "astro/calibration/mask_layer.h"
#include "core/app_state.h"
#include "tests/astro/calibration_fixture.h"

namespace kv2::test {
namespace {

using PhotometricFitTest = CalibrationFixture;

// With default settings, level 255 maps to magnitude 2, so c = 2 + 2.5 * log10(255), about 8.02,
// as the label shows.
TEST(PhotometricLineTest, DerivedFromTheCalibrationPointsWithinTheBounds) {
  Settings s;
  PhotometricLine line;
  std::string label;
  deriveLine(s, &line, &label);
  EXPECT_DOUBLE_EQ(line.k, -2.5);
  EXPECT_NEAR(line.c, 2 + 2.5 * std::log10(255.0), 1e-6);
  EXPECT_EQ(label, "m=-2.50*log(L)+8.02");
  // A luminosity of 0.5 yields exactly c, as if its log were 0; at 1000 the line gives -2.5 * 3 +
  // 10 = 2.5.
  EXPECT_DOUBLE_EQ(magnitudeOf(line, 0.5), line.c);
  EXPECT_DOUBLE_EQ(magnitudeOf(PhotometricLine{-2.5, 10}, 1000), 2.5);
  // The slope checked here is -2 / log10(255 / 50), that is, the magnitude difference of the two
  // points over their log level ratio.
  s.magk1 = -1.0f;
  s.magk2 = -4.0f;
  deriveLine(s, &line, nullptr);
  EXPECT_NEAR(line.k, -2.0 / std::log10(255.0 / 50.0), 1e-6);
  s.minl = 0;  // an invalid level gives the default line
  deriveLine(s, &line, nullptr);
  EXPECT_EQ(s.minl, 1);
  EXPECT_EQ(s.maxl, 255);
  EXPECT_DOUBLE_EQ(line.k, -2.5);
  // After the reset, minl and maxl are 1 and 255 and the line has slope -2.5.
  EXPECT_DOUBLE_EQ(line.c, 6.1);
}

TEST(ApertureTest, DiscAndRingOffsets) {
  ApertureOffsets a;
  buildAperture(5, &a);
  EXPECT_EQ(a.discX.size(), 69u);  // i^2 + j^2 < 25
  for (size_t k = 0; k < a.ringX.size(); ++k) {
    const double d = std::hypot(a.ringX[k], a.ringY[k]);
    EXPECT_GE(d, 5.0);
    EXPECT_LT(d, 7.45);
  }
  buildAperture(15, &a);
  EXPECT_EQ(a.discX.size(), 500u);  // the list holds no more
}

// Only the green byte is set: a background of 20 everywhere and a 3x3 block of 255 centred at
// (200, 100).
TEST_F(PhotometricFitTest, ApertureMeasuresAboveTheRingBackground) {
  sizeLayer(&st().maskLayer, 640, 480);
  auto& px = st().maskLayer.pixels;
  for (size_t i = 0; i < px.size(); i += 3) px[i + 1] = 20;
  for (int y = 99; y <= 101; ++y)
    for (int x = 199; x <= 201; ++x) px[3 * (static_cast<size_t>(y) * 640 + x) + 1] = 255;
  st().settings.maxl = 250;
  StarLink link;
  link.x = 200.2;
  link.y = 99.9;
  // The link at (200.2, 99.9) is measured about (200, 100): the ring gives background 20, each of
  // the 9 block pixels adds 255 - 20 = 235, and all 9 exceed maxl 250, so they count as saturated.
  measureAperture(st(), &link);
  EXPECT_EQ(link.discPixels, 69);
  EXPECT_DOUBLE_EQ(link.background, 20.0);
  EXPECT_DOUBLE_EQ(link.lsum, 9 * 235.0);
  EXPECT_EQ(link.peak, 255);
  EXPECT_EQ(link.saturated, 9);
  EXPECT_DOUBLE_EQ(link.lgL, std::log10(9 * 235.0));
  // At the corner only the pixels inside count.
  link.x = 0;
  link.y = 0;
  measureAperture(st(), &link);
  EXPECT_EQ(link.discPixels, 22);  // i, j >= 0 and i^2 + j^2 < 25
  EXPECT_DOUBLE_EQ(link.lsum, 0.0);
  EXPECT_DOUBLE_EQ(link.lgL, 0.0);
}

// Links whose stars follow m = k lgL + c exactly.
void linksOnLine(AppState& st, CalibrationFixture& f, int n, double k, double c) {
  for (int i = 0; i < n; ++i) {
    StarLink l;
    l.lgL = 1.5 + 0.3 * i;
    l.lsum = std::pow(10.0, l.lgL);
    l.star = f.starAtPixel(100 + 40 * i, 100, static_cast<float>(k * l.lgL + c));
    st.calibration.links.push_back(l);
  }
}

// The true slope -2.4 lies between the bounds -2 and -3, so the least-squares result is returned
// unchanged.
TEST_F(PhotometricFitTest, LeastSquaresWithinTheBounds) {
  st().settings.minm = 30.0f;  // every star is used
  st().settings.magk1 = -2.0f;
  st().settings.magk2 = -3.0f;
  st().settings.bvf = 0.0f;
  linksOnLine(st(), *this, 6, -2.4, 8.0);
  const PhotometricFit fit = fitPhotometry(st());
  EXPECT_EQ(fit.n, 6);
  EXPECT_NEAR(fit.k, -2.4, 1e-4);
  EXPECT_NEAR(fit.c, 8.0, 1e-4);
  EXPECT_EQ(st().calibration.lineLabel.rfind("n6,m=-2.40*lgL+8.00,sd=", 0), 0u);
}

// The true slope -3 is outside the bound, so k is held at -2.5 and c is chosen to pass through the
// mean point, mean lgL = 1.5 + 0.3 * 2.5 = 2.25 for six links.
TEST_F(PhotometricFitTest, SteepSlopeIsBoundedAndPassesThroughTheMeanPoint) {
  st().settings.minm = 30.0f;
  st().settings.bvf = 0.0f;  // bounds -2.5 and -2.5
  linksOnLine(st(), *this, 6, -3.0, 9.0);
  const PhotometricFit fit = fitPhotometry(st());
  EXPECT_DOUBLE_EQ(fit.k, -2.5);
  const double meanX = 1.5 + 0.3 * 2.5, meanM = -3.0 * meanX + 9.0;
  EXPECT_NEAR(fit.c, meanM + 2.5 * meanX, 1e-4);
}

// Five links give k as the mean of the bounds, (-2 + -3) / 2 = -2.5, not the -2.1 the data follow.
TEST_F(PhotometricFitTest, FiveLinksTakeTheMeanOfTheBounds) {
  st().settings.minm = 30.0f;
  st().settings.magk1 = -2.0f;
  st().settings.magk2 = -3.0f;
  st().settings.bvf = 0.0f;
  linksOnLine(st(), *this, 5, -2.1, 8.0);
  EXPECT_DOUBLE_EQ(fitPhotometry(st()).k, -2.5);
}

// With minm 4, every generated magnitude (from 14 - 2.5 * 1.5 = 10.25 down to 6.5) is too faint,
// so the fit has no points and keeps the earlier line.
TEST_F(PhotometricFitTest, FaintStarsAreLeftOutAndNoneLeavesTheLine) {
  deriveLine(st());
  const PhotometricLine before = st().calibration.line;
  st().settings.minm = 4.0f;
  linksOnLine(st(), *this, 6, -2.5, 14.0);  // magnitudes 6.5 and fainter
  const PhotometricFit fit = fitPhotometry(st());
  EXPECT_EQ(fit.n, 0);
  EXPECT_FALSE(fit.fitted);
  EXPECT_EQ(st().calibration.line.c, before.c);
  EXPECT_EQ(st().calibration.lineLabel, "n=0 m=-2.50*log(L)+8.02 (not calculated)");
}

TEST_F(PhotometricFitTest, NewLineIsStoredAsCalibrationPoints) {
  st().settings.minm = 30.0f;
  st().settings.bvf = 0.0f;
  linksOnLine(st(), *this, 6, -2.5, 7.0);
  fitPhotometry(st());
  // c brighter than m_L: m_L becomes c and L_L 1.
  EXPECT_FLOAT_EQ(st().settings.minm, 7.0f);
  EXPECT_EQ(st().settings.minl, 1);
  // maxm is the magnitude at level 255: 7 - 2.5 * log10(255), about 0.98.
  EXPECT_NEAR(st().settings.maxm, 7.0 - 2.5 * std::log10(255.0), 1e-4);
  EXPECT_NEAR(st().calibration.line.c, 7.0, 1e-4);
}

TEST_F(PhotometricFitTest, DisplayLimitFromTheFieldOfView) {
  st().settings.profile.p_vx = 56.0f;
  autoDisplayLimit(st());
  // The field width 56 gives a half angle of 28 degrees, which sets the expected display limit.
  const double expected = (std::log10(500.0 / (1.0 - std::cos(28.0 * M_PI / 180.0))) - 0.9) / 0.47;
  EXPECT_NEAR(st().settings.dispmag, expected, 1e-5);
}

}  // namespace
}  // namespace kv2::test

#include "reports/photometric_graphs.h"

namespace kv2::test {
namespace {

// The graph returns its height, or 0 when there are no links to plot.
TEST_F(PhotometricFitTest, StarGraphFramesAndPlotsTheLinkedStars) {
  FrameImage picture;
  sizeLayer(&picture, 640, 480);
  EXPECT_EQ(drawStarGraph(st(), true, &picture), 0);  // no links: nothing drawn
  st().settings.bvf = 0.0f;
  StarLink blue, red;
  blue.lgL = 2.0;
  blue.star = starAtPixel(100, 100, 3.0f, 0.2f);
  red.lgL = 3.0;
  red.star = starAtPixel(200, 100, 1.0f, 1.4f);
  st().calibration.links = {blue, red};
  deriveLine(st());
  const int h = drawStarGraph(st(), false, &picture);
  ASSERT_EQ(h, 210);  // dispmag 5: 8 magnitudes of 20 rows, plus 50
  auto pixel = [&](int x, int y) {
    return &picture.pixels[3 * (static_cast<size_t>(y) * 640 + x)];
  };
  EXPECT_EQ(pixel(20, 10)[1], 255);
  EXPECT_EQ(pixel(276, 100)[1], 255);
  // Blue star: column 20 + 128, row h - 5 * 20; red star: column 212, row h - 60.
  EXPECT_EQ(pixel(148, h - 100)[0], 255);
  // The blue-index star is drawn with blue and green at 255 and red at 0; the red-index star is
  // drawn in red with no green.
  EXPECT_EQ(pixel(148, h - 100)[1], 255);
  EXPECT_EQ(pixel(148, h - 100)[2], 0);
  EXPECT_EQ(pixel(212, h - 60)[2], 255);
  EXPECT_EQ(pixel(212, h - 60)[1], 0);
}

}  // namespace
}  // namespace kv2::test
