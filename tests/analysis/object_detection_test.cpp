#include "analysis/object_detection.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "analysis_fixtures.h"

namespace kv2 {
namespace {

using test::lightPixel;
using test::makeRun;

struct LabelCase {
  const char* name;
  int firstRow, rowStep;
  std::vector<std::pair<int, int>> pixels;
  std::vector<int> objectPix;  // pixel counts of the objects, in label order
};

// With minPix lowered to 0 every label becomes an object, so the objects show
// how the window grouped the pixels.
std::vector<int> labelSizes(const LabelCase& c) {
  auto run = makeRun(80, 48);
  run->k.minPix = 0;
  for (auto [x, y] : c.pixels) lightPixel(*run, x, y);
  detectStep(*run, c.firstRow, c.rowStep);
  std::vector<int> sizes;
  for (int k = 0; k < run->stepCount[0]; ++k) sizes.push_back(run->objects[k].pix);
  // The labels are cleared for the next step.
  for (uint16_t l : run->labels.label) EXPECT_EQ(l, 0);
  return sizes;
}

TEST(Labelling, WindowIsAsymmetric) {
  const LabelCase cases[] = {
      {"isolated 20 apart", 0, 1, {{10, 5}, {30, 5}}, {1, 1}},
      {"same row 15 apart", 0, 1, {{10, 5}, {25, 5}}, {2}},
      {"same row 16 apart", 0, 1, {{10, 5}, {26, 5}}, {1, 1}},
      {"16 left, 15 rows down", 0, 1, {{30, 5}, {14, 20}}, {2}},
      {"16 left, 16 rows down", 0, 1, {{30, 5}, {14, 21}}, {1, 1}},
      {"17 left, next row", 0, 1, {{30, 5}, {13, 6}}, {1, 1}},
      {"15 right, next row", 0, 1, {{30, 5}, {45, 6}}, {2}},
      {"16 right, next row", 0, 1, {{30, 5}, {46, 6}}, {1, 1}},
      {"chain reaches past the window", 0, 1, {{0, 5}, {15, 5}, {30, 5}, {45, 5}}, {4}},
      {"field rows 14 apart", 1, 2, {{10, 1}, {10, 15}}, {2}},
      {"field rows 16 apart", 1, 2, {{10, 1}, {10, 17}}, {1, 1}},
      {"other field ignored", 1, 2, {{10, 1}, {10, 2}, {11, 4}}, {1}},
      {"even field", 0, 2, {{10, 1}, {10, 2}, {11, 4}}, {2}},
  };
  for (const LabelCase& c : cases) EXPECT_EQ(labelSizes(c), c.objectPix) << c.name;
}

TEST(Labelling, LaterPixelMergesTwoLabels) {
  // A(0,0) takes C(12,10) into its label; B(27,0) reaches columns 11..42 on
  // later rows, finds C carrying A's label and takes A's whole list over.
  const LabelCase c{"merge", 0, 1, {{0, 0}, {27, 0}, {12, 10}, {60, 0}}, {3, 1}};
  EXPECT_EQ(labelSizes(c), c.objectPix);

  auto run = makeRun(80, 48);
  run->k.minPix = 0;
  for (auto [x, y] : c.pixels) lightPixel(*run, x, y);
  detectStep(*run, 0, 1);
  // The merged object is reported in the position of the surviving label (B's, 2nd).
  ASSERT_EQ(run->stepCount[0], 2);
  EXPECT_EQ(run->objects[0].pix, 3);
}

TEST(Labelling, RunOutOfLabelNumbersSafely) {
  // 10 000+ isolated pixels: more than the label store holds.
  auto run = makeRun(2000, 1700);
  run->k.minPix = 0;
  int lit = 0;
  for (int y = 0; y < 1700; y += 16)
    for (int x = 0; x < 2000; x += 16, ++lit) lightPixel(*run, x, y);
  ASSERT_GT(lit, kMaxLabels);
  detectStep(*run, 0, 1);
  EXPECT_EQ(run->stepCount[0], kObjectsPerStep);
  for (uint16_t l : run->labels.label) ASSERT_EQ(l, 0);
}

TEST(ObjectDetection, SmallLabelsAreNotObjects) {
  struct Case {
    int inter, pixels, objects;
  };
  for (const Case c : {Case{0, 2, 0}, Case{0, 3, 1}, Case{1, 1, 0}, Case{1, 2, 1}}) {
    AnalysisParams p;
    p.inter = c.inter;
    auto run = makeRun(40, 20, p);
    for (int i = 0; i < c.pixels; ++i) lightPixel(*run, 10 + i, 6);
    detectStep(*run, 0, c.inter ? 2 : 1);
    EXPECT_EQ(run->stepCount[0], c.objects) << c.inter << " " << c.pixels;
  }
}

TEST(ObjectDetection, KeepsFiftyObjectsAStep) {
  auto run = makeRun(400, 60);
  for (int y = 0; y < 60; y += 20)
    for (int x = 0; x < 400; x += 20)
      for (int i = 0; i < 3; ++i) lightPixel(*run, x + i, y);
  detectStep(*run, 0, 1);
  EXPECT_EQ(run->stepCount[0], 50);
  EXPECT_EQ(run->objects[49].yc, 40);  // label order: the last ten of row 40 are dropped
  EXPECT_EQ(run->objects[49].xc, 181);
  // Every centre is marked, kept or not.
  EXPECT_EQ(run->trackImage[40 * 400 + 381], 255);
}

TEST(ObjectDetection, MeasuresBrightnessSaturationAndLightSum) {
  AnalysisParams p;
  p.inter = 0;
  p.maxLev = 200;
  auto run = makeRun(40, 30, p);
  std::fill(run->background.begin(), run->background.end(), 10.0f);
  lightPixel(*run, 10, 10, 210);
  lightPixel(*run, 11, 10, 200);
  lightPixel(*run, 12, 10, 110);
  // A pixel inside the measuring box, brighter than the background but not lit:
  // it moves the centre, not the light sum.
  run->curGrey[12 * 40 + 14] = 110;
  detectStep(*run, 0, 1);
  ASSERT_EQ(run->stepCount[0], 1);
  const FieldObject& o = run->objects[0];
  EXPECT_EQ(o.pix, 3);
  EXPECT_EQ(o.b, 210);
  EXPECT_EQ(o.bm, 2);
  EXPECT_DOUBLE_EQ(o.Lsum, 200 + 190 + 100);
  const double w = 200 + 190 + 100 + 100;
  EXPECT_NEAR(o.xc, (10 * 200 + 11 * 190 + 12 * 100 + 14 * 100) / w, 1e-9);
  EXPECT_NEAR(o.yc, (10 * 490 + 12 * 100) / w, 1e-9);
  // Pixels below the background pull nothing: the rest of the box is at 0 < 10.
  EXPECT_EQ(run->largestObject, 0);
  EXPECT_EQ(run->trackImage[10 * 40 + 11], 255);
}

TEST(ObjectDetection, FieldLightSumCountsDouble) {
  AnalysisParams p;
  p.inter = 1;
  auto run = makeRun(40, 30, p);
  lightPixel(*run, 10, 11, 100);
  lightPixel(*run, 11, 11, 100);
  lightPixel(*run, 10, 12, 100);  // other field
  detectStep(*run, 1, 2);
  ASSERT_EQ(run->stepCount[0], 1);
  EXPECT_DOUBLE_EQ(run->objects[0].Lsum, 2 * 200.0);
  EXPECT_DOUBLE_EQ(run->objects[0].yc, 11);
}

TEST(ObjectDetection, DarkBoxGivesItsCentre) {
  auto run = makeRun(40, 30);
  std::fill(run->background.begin(), run->background.end(), 250.0f);
  for (int i = 0; i < 3; ++i) lightPixel(*run, 10 + i, 10, 100);
  detectStep(*run, 0, 1);
  ASSERT_EQ(run->stepCount[0], 1);
  EXPECT_DOUBLE_EQ(run->objects[0].xc, 11);  // box 8..14
  EXPECT_DOUBLE_EQ(run->objects[0].yc, 10);  // box 8..12
  EXPECT_LT(run->objects[0].Lsum, 0);
}

TEST(ObjectDetection, BoxAtTheTopStaysInItsField) {
  AnalysisParams p;
  p.inter = 1;
  auto run = makeRun(40, 30, p);
  lightPixel(*run, 10, 1, 100);
  lightPixel(*run, 11, 1, 100);
  run->curGrey[0 * 40 + 10] = 250;  // row 0 belongs to the other field
  detectStep(*run, 1, 2);
  ASSERT_EQ(run->stepCount[0], 1);
  EXPECT_DOUBLE_EQ(run->objects[0].yc, 1);
}

TEST(ObjectDetection, LargestObjectKeepsTheFirstOfEqualSize) {
  auto run = makeRun(100, 30);
  for (int i = 0; i < 4; ++i) lightPixel(*run, 10 + i, 5);
  for (int i = 0; i < 4; ++i) lightPixel(*run, 50 + i, 5);
  detectStep(*run, 0, 1);
  EXPECT_EQ(run->largestObject, 0);
  run->steps = 1;
  std::fill(run->litImage.begin(), run->litImage.end(), 0);
  for (int i = 0; i < 5; ++i) lightPixel(*run, 70 + i, 5);
  detectStep(*run, 0, 1);
  EXPECT_EQ(run->largestObject, kObjectsPerStep);
  EXPECT_EQ(run->largestPix, 5);
}

TEST(ObjectDetection, FnoIsTheStepBeforeTheFieldCounter) {
  auto run = makeRun(40, 30);
  for (int fieldNo : {0, 1, 7}) {
    run->fieldNo = fieldNo;
    run->stepCount[0] = 0;
    for (int i = 0; i < 3; ++i) lightPixel(*run, 10 + i, 10);
    detectStep(*run, 0, 1);
    EXPECT_EQ(run->objects[0].fno, fieldNo > 0 ? fieldNo - 1 : 0);
  }
}

}  // namespace
}  // namespace kv2
