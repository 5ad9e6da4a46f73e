/*
 * Tests frame acquisition, the stage that turns each decoded frame into analysis steps. A run is
 * built with makeRun, given its bounds by setBounds, and then fed frames one at a time through
 * acquireFrame. During the head stretch the background is averaged, and the noise level is raised
 * from per-pixel rises; a flash seen in only one head frame may be set aside. Frames inside the
 * bounds become steps, and interlaced frames are split into two fields whose order follows bbf.
 * The helpers copyGreen, largestRise, repairClipTiming, prepareRun and resetRun are checked
 * against their plain definitions or worked cases.
 */
#include "analysis/frame_acquisition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "analysis/lit_image.h"
#include "analysis_fixtures.h"
#include "tests/support/recording_ui.h"

namespace kv2 {
namespace {

using test::bgrFrom;
using test::makeRun;

// The green-byte copy works 16 pixels at a time where it can and the rest
// one by one; the change search keeps an offset maximum. Both against their
// plain definitions, at lengths around the block size and at unaligned starts.
TEST(FrameAcquisitionLoops, GreenCopyAndLargestRiseMatchTheirDefinitions) {
  // The fixed seed keeps the random bytes repeatable. The extra pixel in each buffer lets a start
  // of 1 still cover 80 pixels.
  std::mt19937 rng(3);
  std::vector<uint8_t> bgr(3 * 80 + 3), cur(81), prev(81), grey(81);
  for (int trial = 0; trial < 4; ++trial) {
    for (auto& b : bgr) b = static_cast<uint8_t>(rng());
    for (auto& b : cur) b = static_cast<uint8_t>(rng());
    for (auto& b : prev) b = static_cast<uint8_t>(rng());
    // With cur all zero, every difference cur - prev is zero or negative, so the expected maximum
    // can be negative.
    if (trial == 3) std::fill(cur.begin(), cur.end(), 0);  // every change negative
    for (size_t start : {0, 1}) {
      for (size_t n = 0; n <= 80 - start; ++n) {
        // Filling with 0xEE before each copy makes any write at grey[n] show up below.
        std::fill(grey.begin(), grey.end(), 0xEE);
        copyGreen(bgr.data() + 3 * start, grey.data(), n);
        int most = -256;
        for (size_t i = 0; i < n; ++i) {
          ASSERT_EQ(grey[i], bgr[3 * (start + i) + 1]) << n << " " << i;
          most = std::max(most, cur[start + i] - prev[start + i]);
        }
        ASSERT_EQ(grey[n], 0xEE) << n;  // nothing written past the end
        // At n = 0 the loop is skipped, so largestRise must return -256, the starting value of
        // most.
        ASSERT_EQ(largestRise(cur.data() + start, prev.data() + start, n), most) << n;
      }
    }
  }
}

TEST(ClipTimingRepair, FillsMissingValues) {
  struct Case {
    ClipTiming in;
    int H;
    double defaultFps;
    ClipTiming out;
    int changed;
  };
  const Case cases[] = {
      {{0, 100, 30, 20}, 480, 29.97, {29.97, 100, 30, 20}, 1},
      {{0, 100, 30, 20}, 480, 0, {29.97, 100, 30, 20}, 1},
      {{0, 100, 30, 20}, 240, 0, {29.97, 100, 30, 20}, 1},
      {{0.05, 100, 30, 20}, 576, 0, {25.0, 100, 30, 20}, 1},
      {{0, 100, 30, 20}, 576, 30.0, {30.0, 100, 30, 20}, 1},
      {{25, 100, 3, 20}, 576, 0, {25, 100, 10, 20}, 1},
      {{25, 0, 30, 20}, 576, 0, {25, 999999, 30, 20}, 1},
      {{25, 100, 30, 20}, 576, 0, {25, 100, 30, 20}, 0},
  };
  for (const Case& c : cases) {
    ClipTiming clip = c.in;
    EXPECT_EQ(repairClipTiming(clip, c.H, c.defaultFps), c.changed);
    EXPECT_DOUBLE_EQ(clip.fps, c.out.fps);
    EXPECT_EQ(clip.frames, c.out.frames);
    EXPECT_EQ(clip.head, c.out.head);
  }
}

// Interlaced bounds count fields. Head 30 gives headBound 56 = 2 x (30 - 2), progressive head 10
// gives 8. Overrides f1, f2 are doubled for interlaced clips (40, 80 gives 80, 160) and kept as
// they are for progressive ones. Rate is 60 or 30 steps a second.
TEST(RunBounds, FollowInterlaceAndOverrides) {
  struct Case {
    int inter, head, frames, tail, f1, f2;
    int headBound, endBound;
    double rate;
  };
  const Case cases[] = {
      {1, 30, 120, 20, -1, -1, 56, 210, 60},
      {1, 30, 120, 20, 40, 80, 80, 160, 60},
      {0, 10, 100, 20, -1, -1, 8, 85, 30},
      {0, 10, 100, 20, 0, 50, 0, 50, 30},
  };
  for (const Case& c : cases) {
    AnalysisParams p;
    p.inter = c.inter;
    auto run = makeRun(8, 8, p);
    setBounds(*run, ClipTiming{30, c.frames, c.head, c.tail}, c.f1, c.f2);
    EXPECT_EQ(run->headBound, c.headBound);
    EXPECT_EQ(run->endBound, c.endBound);
    EXPECT_DOUBLE_EQ(run->rate, c.rate);
    EXPECT_DOUBLE_EQ(run->headTime, c.head / 30.0);
  }
}

// Each rejected frame size posts one message to the recording UI, so two rejections leave two
// messages.
TEST(RunSetup, RejectsOversizedFrames) {
  test::ScopedRecordingUi ui;
  AnalysisRun run;
  EXPECT_EQ(prepareRun(run, 8193, 10), 0);
  EXPECT_EQ(prepareRun(run, 0, 10), 0);
  EXPECT_EQ(ui.ui.messages.size(), 2u);
}

// Any nonzero layer byte (1, 4, 0x80) becomes 0xFF in analysisMask, and zero stays 0.
TEST(RunSetup, MaskLayerExcludesFlaggedPixels) {
  auto run = makeRun(4, 2);
  const uint8_t layer[8] = {0, 1, 0, 4, 0, 0, 0x80, 0};
  resetRun(*run, AnalysisParams{}, layer);
  const uint8_t want[8] = {0, 0xFF, 0, 0xFF, 0, 0, 0xFF, 0};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(run->analysisMask[i], want[i]) << i;
}

// The interlaced example of a clip with head 30, 120 frames and tail 20:
// the background is the mean of the 28 frames before the bound.
TEST(FrameAcquisition, BackgroundAveragesTheHeadStretch) {
  // Each interlaced frame advances fieldNo by 2, so 28 frames reach 56. The background is the mean
  // of 1..28 = 406 / 28 = 14.5. The next frame resets bgCount and yields two steps, ending at
  // fieldNo 58.
  AnalysisParams p;
  p.inter = 1;
  auto run = makeRun(4, 4, p);
  setBounds(*run, ClipTiming{30, 120, 30, 20}, -1, -1);
  ASSERT_EQ(run->headBound, 56);
  std::vector<uint8_t> grey(16);
  int frame = 0;
  double sum = 0;
  while (run->fieldNo + 1 < run->headBound) {
    ++frame;
    std::fill(grey.begin(), grey.end(), static_cast<uint8_t>(frame));
    sum += frame;
    ASSERT_EQ(acquireFrame(*run, bgrFrom(grey).data()), 1);
  }
  EXPECT_EQ(frame, 28);
  EXPECT_EQ(run->bgCount, 28);
  EXPECT_EQ(run->fieldNo, 56);
  std::fill(grey.begin(), grey.end(), 0);
  acquireFrame(*run, bgrFrom(grey).data());
  EXPECT_EQ(run->bgCount, 0);
  EXPECT_FLOAT_EQ(run->background[5], static_cast<float>(sum / 28));
  EXPECT_EQ(run->steps, 2);
  EXPECT_EQ(run->fieldNo, 58);
}

// headBound 148 means frames 1..147 are head. Frames 1..48 are bright and the last 99 are 10, so a
// sum of 990 shows that only the last 99 were kept.
TEST(FrameAcquisition, ProgressiveBackgroundTakesTheLast99Frames) {
  AnalysisParams p;
  p.inter = 0;
  auto run = makeRun(2, 2, p);
  setBounds(*run, ClipTiming{30, 500, 150, 20}, -1, -1);
  ASSERT_EQ(run->headBound, 148);
  std::vector<uint8_t> grey(4);
  for (int f = 1; f < 148; ++f) {
    std::fill(grey.begin(), grey.end(), static_cast<uint8_t>(f <= 48 ? 250 : 10));
    acquireFrame(*run, bgrFrom(grey).data());
  }
  EXPECT_EQ(run->bgCount, 99);
  EXPECT_EQ(run->backgroundSum[0], 99 * 10);
}

// A case raises changedPixels pixels by change, and sets maskedChanged pixels at the end to 255
// under the mask.
struct NoiseCase {
  int changedPixels;
  int change;
  int maskedChanged;  // further changed pixels under the mask
  int startLevel;
  int wantLevel;
};

class NoiseLevel : public ::testing::TestWithParam<NoiseCase> {};

// The level takes a rise only when at least five unmasked pixels show it. Four pixels, or four
// plus ten masked, leave 0, while five at 200 give 200. A start of 30 is never lowered by a rise
// of 12. When the level changes, DL becomes level + dloffset.
TEST_P(NoiseLevel, RisesToTheLevelOfFivePixels) {
  const NoiseCase c = GetParam();
  AnalysisParams p;
  p.inter = 0;
  p.dloffset = 7;
  p.flashAside = 0;  // the level of the single highest frame
  auto run = makeRun(10, 10, p);
  for (int i = 0; i < c.maskedChanged; ++i) run->analysisMask[99 - i] = 0xFF;
  run->noiseLevel = c.startLevel;
  setBounds(*run, ClipTiming{30, 100, 20, 10}, -1, -1);
  std::vector<uint8_t> grey(100, 20);
  // Four unchanged frames bring fieldNo to the histogram start without moving the level.
  for (int f = 0; f < 4; ++f) acquireFrame(*run, bgrFrom(grey).data());  // up to histStart
  ASSERT_EQ(run->noiseLevel, c.startLevel);
  for (int i = 0; i < c.changedPixels; ++i) grey[i] = static_cast<uint8_t>(20 + c.change);
  for (int i = 0; i < c.maskedChanged; ++i) grey[99 - i] = 255;
  acquireFrame(*run, bgrFrom(grey).data());
  EXPECT_EQ(run->noiseLevel, c.wantLevel);
  if (c.wantLevel != c.startLevel) {
    EXPECT_EQ(run->DL, c.wantLevel + 7);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, NoiseLevel,
                         ::testing::Values(NoiseCase{4, 200, 0, 0, 0}, NoiseCase{5, 200, 0, 0, 200},
                                           NoiseCase{5, 12, 0, 30, 30}, NoiseCase{4, 200, 10, 0, 0},
                                           // Unchanged pixels count as d = 0 and never lift it.
                                           NoiseCase{0, 0, 0, 0, 0}));

// Head frames whose noise makes ten pixels rise by 12 every other frame, and
// a rise of 200 on a patch in the listed frames: a cloud lit once, or a light
// that blinks. One frame far above the rest is set aside; a rise seen twice,
// or not far above the noise, sets the level.
TEST(FrameAcquisition, AFlashInOneHeadFrameIsSetAsideAndARiseSeenTwiceIsNot) {
  // Ten pixels rise by 12 every other frame, which makes the noise level 12. With flashAside 1, a
  // single flash of 200 is set aside even in frame 4. With flashAside 0, or with flashes in frames
  // 10 and 21, the level becomes 200. A rise of only 20 is not far enough above 12 to be set
  // aside, so it sets the level to 20.
  struct Case {
    int flashAside;
    std::vector<int> flashFrames;
    int flashRise;
    int wantLevel;
    bool setAside;
  } const cases[] = {
      {1, {10}, 200, 12, true}, {0, {10}, 200, 200, false}, {1, {10, 21}, 200, 200, false},
      {1, {10}, 20, 20, false}, {1, {4}, 200, 12, true},    {1, {}, 0, 12, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "aside " << c.flashAside << " frames "
                                      << c.flashFrames.size() << " rise " << c.flashRise);
    AnalysisParams p;
    p.inter = 0;
    p.dloffset = 5;
    p.flashAside = c.flashAside;
    auto run = makeRun(20, 20, p);
    setBounds(*run, ClipTiming{30, 100, 30, 10}, -1, -1);
    int flashField = -1;
    // The loop stops before headBound, so every frame fed here is head.
    for (int f = 0; f + 1 < run->headBound; ++f) {
      std::vector<uint8_t> grey(400, 20);
      for (int i = 0; i < 10; ++i) grey[i] = f % 2 ? 32 : 20;
      const bool flash =
          std::find(c.flashFrames.begin(), c.flashFrames.end(), f) != c.flashFrames.end();
      if (flash) {
        for (int i = 200; i < 260; ++i) grey[i] = static_cast<uint8_t>(20 + c.flashRise);
        // Progressive frame f is numbered fieldNo f + 1, so that is the field expected in
        // peakHeadField.
        flashField = f + 1;
      }
      acquireFrame(*run, bgrFrom(grey).data());
    }
    ASSERT_LT(run->fieldNo, run->headBound);  // all of it head
    EXPECT_EQ(run->noiseLevel, c.wantLevel);
    EXPECT_EQ(run->DL, c.wantLevel + 5);
    EXPECT_EQ(headFlashSetAside(*run), c.setAside);
    if (c.setAside) {
      EXPECT_EQ(run->peakHeadField, flashField);
    }
  }
}

// Even rises of 50 per frame leave the level untouched this early.
TEST(FrameAcquisition, NoiseLevelWaitsForTheHistogramStart) {
  AnalysisParams p;
  p.inter = 0;
  auto run = makeRun(4, 4, p);
  setBounds(*run, ClipTiming{30, 100, 20, 10}, -1, -1);
  std::vector<uint8_t> grey(16, 0);
  for (int f = 1; f <= 3; ++f) {
    std::fill(grey.begin(), grey.end(), static_cast<uint8_t>(f * 50));
    acquireFrame(*run, bgrFrom(grey).data());
  }
  EXPECT_EQ(run->noiseLevel, 0);  // fieldNo 1..3 are not above histStart 3
}

// A bright dot on the odd rows of one frame, on the even rows of the next.
std::unique_ptr<AnalysisRun> interlacedRunWithDot(int bbf, int* fnoOdd, int* fnoEven) {
  // setBounds with f1 = 5 on an interlaced run puts headBound at 10. Rows 5, 7, 9 form the odd-row
  // dot and rows 6, 8, 10 the even-row dot, both within one frame.
  AnalysisParams p;
  p.inter = 1;
  p.bbf = bbf;
  auto run = makeRun(32, 16, p);
  setBounds(*run, ClipTiming{30, 100, 10, 10}, 5, -1);  // headBound 10
  std::vector<uint8_t> grey(32 * 16, 10);
  while (run->fieldNo + 1 < run->headBound) acquireFrame(*run, bgrFrom(grey).data());
  for (int y = 5; y <= 9; y += 2)
    for (int x = 10; x < 13; ++x) grey[y * 32 + x] = 200;
  for (int y = 6; y <= 10; y += 2)
    for (int x = 10; x < 13; ++x) grey[y * 32 + x] = 200;
  acquireFrame(*run, bgrFrom(grey).data());
  // One object per field: the split sends each dot to its own step.
  EXPECT_EQ(run->stepCount[0] + run->stepCount[1], 2);
  // The rounded yc parity tells which dot an object is, and its fno is stored under odd or even
  // accordingly.
  for (int s = 0; s < 2; ++s) {
    for (int k = 0; k < run->stepCount[s]; ++k) {
      const FieldObject& o = run->objects[s * kObjectsPerStep + k];
      (static_cast<int>(o.yc + 0.5) % 2 ? *fnoOdd : *fnoEven) = o.fno;
    }
  }
  return run;
}

TEST(FrameAcquisition, FieldOrderDecidesWhichRowsGetTheLowerFno) {
  int odd = -1, even = -1;
  auto run = interlacedRunWithDot(0, &odd, &even);
  // With bbf 0 the odd-row field comes first at headBound; bbf 1 swaps the order.
  EXPECT_EQ(odd, run->headBound);
  EXPECT_EQ(even, run->headBound + 1);
  run = interlacedRunWithDot(1, &odd, &even);
  EXPECT_EQ(even, run->headBound);
  EXPECT_EQ(odd, run->headBound + 1);
}

// f1 = 2 and f2 = 4 keep steps for fieldNo 2, 3 and 4 only. Each of those steps lights all 16
// pixels, because every frame is 30 brighter than the one before.
TEST(FrameAcquisition, FramesPastTheEndAreNotAnalysed) {
  AnalysisParams p;
  p.inter = 0;
  auto run = makeRun(4, 4, p);
  setBounds(*run, ClipTiming{30, 100, 10, 10}, 2, 4);
  std::vector<uint8_t> grey(16, 0);
  for (int f = 1; f <= 8; ++f) {
    std::fill(grey.begin(), grey.end(), static_cast<uint8_t>(f * 30));
    acquireFrame(*run, bgrFrom(grey).data());
  }
  EXPECT_EQ(run->steps, 3);  // fieldNo 2, 3, 4
  EXPECT_EQ(run->litCount, 3 * 16);
  EXPECT_EQ(run->fieldNo, 8);
  EXPECT_EQ(run->prevGrey[0], 240);  // grey images keep following the clip
}

// With no end and no step yet after the first frame, the end is fixed at headBound, so one step is
// analysed.
TEST(FrameAcquisition, OpenEndFollowsTheSteps) {
  AnalysisParams p;
  p.inter = 0;
  auto run = makeRun(4, 4, p);
  setBounds(*run, ClipTiming{30, 100, 10, 10}, 2, -1);
  run->endBound = -1;
  std::vector<uint8_t> grey(16, 0);
  // The bound is fixed after the first frame, when no step is analysed yet.
  for (int f = 0; f < 5; ++f) acquireFrame(*run, bgrFrom(grey).data());
  EXPECT_EQ(run->endBound, run->headBound);
  EXPECT_EQ(run->steps, 1);
}

// At the step limit acquireFrame returns 0 before counting the frame, so fieldNo stays 0.
TEST(FrameAcquisition, StopsAtTheStepLimit) {
  AnalysisParams p;
  p.inter = 0;
  auto run = makeRun(4, 4, p);
  run->steps = kMaxSteps;
  std::vector<uint8_t> grey(16, 0);
  EXPECT_EQ(acquireFrame(*run, bgrFrom(grey).data()), 0);
  EXPECT_EQ(run->fieldNo, 0);
}

// One step short of the limit, an interlaced frame still yields its pair of steps. steps reaches
// kMaxSteps + 1, while the lit block is counted at the last stored index, kMaxSteps - 1.
TEST(FrameAcquisition, LastStepPairStaysInsideTheStore) {
  AnalysisParams p;
  p.inter = 1;
  auto run = makeRun(32, 16, p);
  run->headBound = 0;
  run->endBound = -1;
  run->steps = kMaxSteps - 1;
  run->fieldNo = 2 * (kMaxSteps - 1);
  std::vector<uint8_t> grey(32 * 16, 0);
  for (int y = 4; y < 10; ++y)
    for (int x = 4; x < 8; ++x) grey[y * 32 + x] = 200;
  EXPECT_EQ(acquireFrame(*run, bgrFrom(grey).data()), 1);
  EXPECT_EQ(run->steps, kMaxSteps + 1);
  EXPECT_EQ(run->stepCount[kMaxSteps - 1], 1);
}

}  // namespace
}  // namespace kv2
