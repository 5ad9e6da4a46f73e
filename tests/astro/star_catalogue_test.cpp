#include "astro/calibration/star_catalogue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "astro/calibration/sky_overlay.h"
#include "astro/coordinates.h"
#include "tests/support/recording_ui.h"

namespace kv2 {
namespace {

StarCatalogue catalogueFrom(const std::string& text) {
  test::TempDir dir;
  test::writeFile(dir.file("Smap2000S.csv"), text);
  StarCatalogue catalogue;
  EXPECT_EQ(loadStarCatalogue(dir.file("Smap2000S.csv"), &catalogue), 1);
  return catalogue;
}

TEST(StarCatalogue, ReadsTheLinesAfterTheHeaderKeepingEveryLineItsPlace) {
  const std::string longLine = "10.5,20.5,3.5,0.5" + std::string(400, ' ') + "\n";
  const StarCatalogue catalogue = catalogueFrom(
      "RA(deg),Dec(deg),V,B-V\n"
      "0.00502,38.85928,6.63,-0.04\n"
      "not a star\n" +
      longLine + "359.9,-89.5,1.25,1.5");  // no line feed at the end
  ASSERT_EQ(catalogue.count(), 4);
  EXPECT_FLOAT_EQ(catalogue.ra[0], 0.00502f);
  EXPECT_FLOAT_EQ(catalogue.dec[0], 38.85928f);
  EXPECT_FLOAT_EQ(catalogue.mag[0], 6.63f);
  EXPECT_FLOAT_EQ(catalogue.bv[0], -0.04f);
  // A line that is not a star keeps its index but is never shown.
  EXPECT_EQ(catalogue.mag[1], StarCatalogue::kUnreadMagnitude);
  // The rest of a long line is not a star of its own.
  EXPECT_FLOAT_EQ(catalogue.ra[2], 10.5f);
  EXPECT_FLOAT_EQ(catalogue.dec[3], -89.5f);
  DisplayList list;
  rebuildDisplayList(catalogue, -0.3f, 50.0f, &list);
  ASSERT_EQ(list.stars.size(), 3u);
  EXPECT_EQ(list.stars[1].index, 2);
}

TEST(StarCatalogue, MissingFileIsNotLoaded) {
  StarCatalogue catalogue;
  catalogue.ra.push_back(1.0f);
  EXPECT_EQ(loadStarCatalogue("/nonexistent/Smap2000S.csv", &catalogue), 0);
  EXPECT_EQ(catalogue.count(), 0);
}

// A file under the catalogue's name that holds no stars is refused with a
// message naming it, instead of leaving every clip uncalibrated.
TEST(StarCatalogue, AnEmptyOrForeignFileIsRefusedWithAMessage) {
  std::string random = "RA(deg),Dec(deg),V,B-V\n";
  uint32_t x = 2025;
  for (int i = 0; i < 20000; ++i) {
    x = x * 1664525u + 1013904223u;
    const char c = static_cast<char>(x >> 24);
    random += c == 0 ? ' ' : c;
  }
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"header only", "RA(deg),Dec(deg),V,B-V\n"},
      {"random bytes", random},
      {"numbers out of the sky", "h\n400,95,3,0\n500,-100,2,0\n1,2,3,4\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::ScopedRecordingUi ui;
    test::TempDir dir;
    const std::string path = dir.file("Smap2000S.csv");
    test::writeFile(path, c.text);
    StarCatalogue catalogue;
    EXPECT_EQ(loadStarCatalogue(path, &catalogue), 0);
    EXPECT_EQ(catalogue.count(), 0);
    ASSERT_EQ(ui.ui.messages.size(), 1u);
    EXPECT_EQ(ui.ui.messages[0].rfind("Star catalogue " + path + " is not a star catalogue", 0),
              0u);
  }
}

TEST(StarCatalogue, ShippedCatalogueHoldsAllItsStars) {
  StarCatalogue catalogue;
  ASSERT_EQ(loadStarCatalogue(std::string(KV2_SOURCE_DIR) + "/data/Smap2000S.csv", &catalogue), 1);
  EXPECT_EQ(catalogue.count(), 26696);
  DisplayList list;
  rebuildDisplayList(catalogue, -0.3f, 5.0f, &list);
  EXPECT_GT(list.stars.size(), 1000u);
  EXPECT_LT(list.stars.size(), 5000u);
}

TEST(DisplayList, KeepsStarsUpToTheLimitAndRebuildsOnlyOnChange) {
  StarCatalogue catalogue;
  // magnitudes with colour index: e = mag - 0.3 x bv
  catalogue.ra = {10, 20, 30};
  catalogue.dec = {0, 0, 0};
  catalogue.mag = {5.25f, 5.26f, 4.0f};
  catalogue.bv = {0.0f, 0.0f, -4.0f};  // the third: e = 4.0 + 1.2 = 5.2
  DisplayList list;
  EXPECT_EQ(rebuildDisplayList(catalogue, -0.3f, 5.25f, &list), 1);
  ASSERT_EQ(list.stars.size(), 2u);
  EXPECT_EQ(list.stars[0].index, 0);  // exactly at the limit: shown
  EXPECT_EQ(list.stars[1].index, 2);  // 0.01 fainter (index 1): not
  EXPECT_FLOAT_EQ(list.stars[1].e, 5.2f);
  list.stars[0].index = ~0;  // a visible flag from a projection
  EXPECT_EQ(rebuildDisplayList(catalogue, -0.3f, 5.25f, &list), 0);
  EXPECT_EQ(list.stars[0].index, ~0);
  EXPECT_EQ(rebuildDisplayList(catalogue, 0.0f, 5.25f, &list), 1);
  ASSERT_EQ(list.stars.size(), 2u);
  EXPECT_EQ(list.stars[1].index, 2);
  EXPECT_EQ(list.stars[0].index, 0);
}

TEST(NearestStar, RepeatedClicksCycleThroughTheThreeNearestAndNone) {
  DisplayList list;
  list.stars = {{100.0f, 10.0f, 1, 0}, {100.3f, 10.0f, 1, 1}, {100.1f, 10.0f, 1, 2},
                {100.2f, 10.0f, 1, 3}, {100.0f, 10.6f, 1, 4}, {100.05f, 10.0f, 1, ~5}};
  // From (100, 10), limit 0.5: star 0 (0), star 2 (0.1), star 3 (0.2); star 1 is
  // fourth, star 4 beyond the limit, star 5 outside the image.
  int pick = -1;
  std::vector<int> picks;
  for (int click = 0; click < 5; ++click) {
    pick = nearestStar(list, pick, 100.0, 10.0, 0.5);
    picks.push_back(pick);
  }
  EXPECT_EQ(picks, (std::vector<int>{0, 2, 3, -1, 0}));
  EXPECT_EQ(nearestStar(list, 17, 100.0, 10.0, 0.5), 0);  // an unrelated previous pick
  EXPECT_EQ(nearestStar(list, -1, 100.0, 10.6, 0.01), 4);
  EXPECT_EQ(nearestStar(list, -1, 200.0, -40.0, 0.5), -1);
}

// Projection of the catalogue through a camera profile at a fixed time.
class ProjectStars : public testing::Test {
 protected:
  static constexpr int kW = 320, kH = 240;
  void SetUp() override {
    image.header.biWidth = kW;
    image.header.biHeight = kH;
    image.pixels.assign(kW * kH * 3, 0);
    sky.profile = &profile;
    sky.lens = &lens;
    sky.precession = &precession;
    sky.mjdTt = 55000.5;
    sky.lstDeg = 100.0;
    sky.latDeg = 35.0;
  }
  void aimAt(double ra, double dec, double azOffset) {
    double az, el;
    equatorialToHorizontal(&precession, sky.mjdTt, sky.lstDeg, sky.latDeg, ra, dec, &az, &el);
    profile.p_az = static_cast<float>(az + azOffset);
    profile.p_ev = static_cast<float>(el);
    profile.p_vx = 40.0f;
    buildRadialTable(profile, kW, &lens.radial);
  }
  bool yellow(int x, int y) const {
    const uint8_t* p = &image.pixels[3 * (y * kW + x)];
    return p[0] == 0 && p[1] == 255 && p[2] == 255;
  }
  CameraProfile profile;
  LensTables lens;
  PrecessionMatrix precession;
  SkyProjection sky;
  FrameImage image;
};

TEST_F(ProjectStars, MarksStarsInsideAndFlagsTheOthers) {
  aimAt(100.0, 20.0, 1.0);
  DisplayList list;
  list.stars = {{100.0f, 20.0f, 1.5f, 7}, {280.0f, -20.0f, 1.5f, 8}, {101.0f, 21.0f, 6.0f, 9}};
  EXPECT_EQ(projectStars(&list, 5.0f, sky, &image), 1);
  EXPECT_EQ(list.stars[0].index, 7);
  EXPECT_EQ(list.stars[1].index, ~8);  // the other side of the sky
  EXPECT_EQ(list.stars[2].index, 9);   // fainter than the limit: skipped, flag untouched
  double az, el, x, y;
  equatorialToHorizontal(&precession, sky.mjdTt, sky.lstDeg, sky.latDeg, 100.0, 20.0, &az, &el);
  ASSERT_EQ(projectToPixel(profile, kW, kH, &lens, az, el, &x, &y), 1);
  const int ix = static_cast<int>(x + 0.5), iy = static_cast<int>(y + 0.5);
  EXPECT_LT(ix, kW / 2);  // the axis points 1 degree east of the star
  // Brightness level 1.5 (limit 5 is above 4.5): the full mark with diagonals.
  for (auto [dx, dy] : {std::pair{0, 0}, {-2, 0}, {2, 0}, {0, -2}, {0, 2}, {-1, -1}, {1, 1}})
    EXPECT_TRUE(yellow(ix + dx, iy + dy)) << dx << "," << dy;
  EXPECT_FALSE(yellow(ix + 2, iy + 2));
  // A star outside the image is never picked.
  EXPECT_EQ(nearestStar(list, -1, 280.0, -20.0, 1.0), -1);
  EXPECT_EQ(nearestStar(list, -1, 100.0, 20.0, 1.0), 7);
  // A later projection with the camera turned away flags the star outside.
  aimAt(280.0, -20.0, 1.0);
  projectStars(&list, 5.0f, sky, &image);
  EXPECT_EQ(list.stars[0].index, ~7);
  EXPECT_EQ(list.stars[1].index, 8);
}

TEST_F(ProjectStars, GridsStayInsideTheImage) {
  aimAt(100.0, 20.0, 1.0);
  profile.p_vx = 120.0f;
  buildRadialTable(profile, kW, &lens.radial);
  image.pixels.resize(kW * kH * 3 + 3, 0x77);  // a guard byte pattern past the image
  drawHorizontalGrid(sky, &image);
  drawEquatorialGrid(sky, &image);
  int grey = 0, cyan = 0;
  for (int i = 0; i < kW * kH; ++i) {
    const uint8_t* p = &image.pixels[3 * i];
    if (p[0] == 200 && p[1] == 200 && p[2] == 200) ++grey;
    if (p[0] == 200 && p[1] == 200 && p[2] == 0) ++cyan;
  }
  EXPECT_GT(grey, 50);
  EXPECT_GT(cyan, 10);
  EXPECT_EQ(image.pixels[kW * kH * 3], 0x77);
}

}  // namespace
}  // namespace kv2
