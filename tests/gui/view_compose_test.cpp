// The View page's pixel rules on small images: the mask tints, the detection
// map, the object's box, the click crosses with their numbers, and the
// picture's fit into the room the page leaves it.
#include "views/view_compose.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "views/label_font.h"
#include "views/view_readout.h"

namespace kv2 {
namespace {

FrameImage filled(int w, int h, uint8_t b, uint8_t g, uint8_t r) {
  FrameImage image;
  image.header.biWidth = w;
  image.header.biHeight = h;
  for (int i = 0; i < w * h; ++i) image.pixels.insert(image.pixels.end(), {b, g, r});
  return image;
}

struct Bgr {
  int b, g, r;
  bool operator==(const Bgr&) const = default;
};
Bgr at(const FrameImage& image, int x, int y) {
  const uint8_t* p = &image.pixels[(static_cast<size_t>(y) * image.header.biWidth + x) * 3];
  return {p[0], p[1], p[2]};
}

TEST(ViewTints, FlagsOfTheLayerTintTheWorkingImage) {
  // One pixel per case: the layer's flag and detection bytes, the switch,
  // the colour that results over a working image of (b 30, g 60, r 90) and
  // a display that still shows a frame of (7, 7, 7).
  const struct {
    uint8_t flags, detect;
    int which;  // 0 SclM, 1 AreaM, 2 HitM
    Bgr expected;
  } cases[] = {
      {16, 0, 0, {255, 30, 45}}, {128, 0, 0, {255, 30, 45}}, {2, 0, 0, {7, 7, 7}},
      {2, 0, 1, {26, 86, 46}},   {4, 0, 1, {50, 80, 90}},    {6, 0, 1, {26, 86, 46}},
      {16, 0, 1, {7, 7, 7}},     {0, 1, 2, {255, 255, 7}},   {2, 0, 2, {7, 7, 7}},
  };
  for (const auto& c : cases) {
    const FrameImage working = filled(1, 1, 30, 60, 90);
    FrameImage layer = filled(1, 1, c.flags, 0, c.detect);
    FrameImage display = filled(1, 1, 7, 7, 7);
    if (c.which == 0) tintScintillation(working, layer, &display);
    if (c.which == 1) tintAreaMask(working, layer, &display);
    if (c.which == 2) markDetectionMap(layer, &display);
    EXPECT_EQ(at(display, 0, 0), c.expected) << int(c.flags) << " " << c.which;
  }
  // A layer of another size is read only where it has pixels.
  const FrameImage working = filled(4, 4, 30, 60, 90);
  FrameImage display = filled(4, 4, 7, 7, 7);
  tintAreaMask(working, filled(2, 2, 2, 0, 0), &display);
  EXPECT_EQ(at(display, 1, 1), (Bgr{26, 86, 46}));
  EXPECT_EQ(at(display, 3, 3), (Bgr{7, 7, 7}));
}

TEST(ViewMarks, AnObjectOtherThanAMeteorGetsABoxClippedToTheImage) {
  FrameImage display = filled(100, 80, 0, 0, 0);
  ObjectMark mark;
  mark.present = true;
  mark.track = false;  // an E-class or type class
  mark.x1 = 10;
  mark.y1 = 40;
  mark.x2 = 50;
  mark.y2 = 45;
  markObject(mark, &display);
  const Bgr blue{255, 0, 0};
  EXPECT_EQ(at(display, 70, 40), blue);  // right side, 20 beyond x2
  EXPECT_EQ(at(display, 30, 65), blue);  // top side, 20 above y2
  EXPECT_EQ(at(display, 30, 20), blue);  // bottom side
  EXPECT_EQ(at(display, 0, 40), blue);   // left side cut at the border
  EXPECT_EQ(at(display, 30, 40), (Bgr{0, 0, 0}));
  // Without a first point there is nothing to box.
  FrameImage none = filled(100, 80, 0, 0, 0);
  mark.x1 = -1;
  markObject(mark, &none);
  EXPECT_EQ(none.pixels, filled(100, 80, 0, 0, 0).pixels);
}

// Pixels of the click colour.
std::vector<std::pair<int, int>> orange(const FrameImage& image) {
  std::vector<std::pair<int, int>> found;
  for (int y = 0; y < image.header.biHeight; ++y)
    for (int x = 0; x < image.header.biWidth; ++x)
      if (at(image, x, y) == Bgr{kClickBlue, kClickGreen, kClickRed}) found.push_back({x, y});
  return found;
}

TEST(ViewMarks, ClickCrossesAndTheirNumbers) {
  const struct {
    const char* name;
    float x, y;
    int crossPixels;  // 13 for a whole cross
    bool label;
  } cases[] = {
      {"inside", 30, 40, 13, true},
      {"rounded to the nearest pixel", 29.6f, 39.5f, 13, true},
      {"label row at 9 or lower: no label", 30, 16, 13, false},
      {"label just above row 9", 30, 17, 13, true},
      {"cross cut at the left edge", 1, 40, 11, true},
      {"no room for a digit at the right edge", 56, 40, 13, false},
      {"centre outside: nothing", -1, 40, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FrameImage display = filled(64, 60, 0, 0, 0);
    drawClickMarks({ClickRecord{c.x, c.y, 0, 0, 0, 0}}, &display);
    const auto pixels = orange(display);
    int cross = 0, label = 0;
    const int cx = static_cast<int>(c.x + 0.5f), cy = static_cast<int>(c.y + 0.5f);
    for (const auto& [x, y] : pixels) {
      if ((y == cy && std::abs(x - cx) <= 3) || (x == cx && std::abs(y - cy) <= 3))
        ++cross;
      else
        ++label;
    }
    EXPECT_EQ(cross, c.crossPixels);
    EXPECT_EQ(label > 0, c.label);
    if (c.label) {
      // The "1" sits right of the horizontal arm, from 4 rows below the
      // vertical arm upwards.
      for (const auto& [x, y] : pixels) {
        if ((y == cy && std::abs(x - cx) <= 3) || (x == cx && std::abs(y - cy) <= 3)) continue;
        EXPECT_GE(x, cx + 4);
        EXPECT_LT(x, cx + 4 + kLabelFontWidth);
        EXPECT_GE(y, cy - 7);
        EXPECT_LT(y, cy - 7 + kLabelFontHeight);
      }
    }
  }
  // The numbers count the clicks from 1: the tenth gets two characters.
  FrameImage display = filled(200, 60, 0, 0, 0);
  std::vector<ClickRecord> ten(10, ClickRecord{20, 40, 0, 0, 0, 0});
  ten.back().x = 100;
  drawClickMarks(ten, &display);
  int right = 0;
  for (const auto& [x, y] : orange(display)) right += x >= 109 ? 1 : 0;
  EXPECT_GT(right, 0);  // the "0" of "10"
}

TEST(LabelFont, EveryPrintableCharacterButTheBlankHasPixels) {
  for (char c = 33; c < 127; ++c) {
    int set = 0;
    for (int row = 0; row < kLabelFontHeight; ++row)
      for (int column = 0; column < kLabelFontWidth; ++column)
        set += labelGlyphPixel(c, column, row);
    EXPECT_GT(set, 0) << c;
  }
  EXPECT_FALSE(labelGlyphPixel(' ', 2, 4));
  EXPECT_FALSE(labelGlyphPixel('\n', 2, 4));
}

TEST(ViewPicture, FitKeepsTheAspectInTheRoom) {
  const struct {
    int roomW, roomH, imageW, imageH;
    int width, height;
  } cases[] = {
      {323, 1000, 640, 480, 320, 240},  // width-limited, taken in fours
      {1000, 240, 640, 480, 320, 240},  // height-limited
      {640, 480, 640, 480, 640, 480},   // 1:1
      {500, 500, 320, 240, 500, 375},
  };
  for (const auto& c : cases) {
    const PictureFit fit = fitPicture(c.roomW, c.roomH, c.imageW, c.imageH);
    EXPECT_EQ(fit.width, c.width) << c.roomW << "x" << c.roomH;
    EXPECT_EQ(fit.height, c.height) << c.roomW << "x" << c.roomH;
  }
  // The top-left corner of a 640 x 480 image shown at half size is pixel
  // (0, 479); the bottom-right one (639, 0).
  const PictureFit half = fitPicture(320, 240, 640, 480);
  const ImagePosition topLeft = imagePositionAt(half, 640, 480, 0, 0);
  EXPECT_EQ(topLeft.ix, 0);
  EXPECT_EQ(topLeft.iy, 479);
  const ImagePosition bottomRight = imagePositionAt(half, 640, 480, 319, 239);
  EXPECT_EQ(bottomRight.ix, 638);
  EXPECT_EQ(bottomRight.iy, 1);
}

}  // namespace
}  // namespace kv2
