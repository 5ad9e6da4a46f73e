/*
 * Checks how linkTrails turns per-step objects into trails. addObject fills the next free slot of
 * a step in run.objects and raises run.steps. linkTrails then joins each object to the nearest
 * trail whose angular speed stays within a limit that depends on the gap, prunes short or faint
 * trails, and leaves one fallback trail when none survive. linkRun builds a run in which one pixel
 * a frame has a known speed. Each test sets litCount before linking, because pruning and the
 * fallback trail's count read it.
 */
#include "analysis/trail_linking.h"

#include <gtest/gtest.h>

#include "analysis_fixtures.h"

namespace kv2 {
namespace {

using test::makeRun;

// A progressive 640-pixel-wide run at 30 frames a second with vx 56 and
// maxleap 40: one pixel a frame is 2.625 degrees a second.
std::unique_ptr<AnalysisRun> linkRun(int inter = 0) {
  // linkLimit is passed maxleap 40 by the tests below, so the short-gap limit is 40 deg/s.
  AnalysisParams p;
  p.inter = inter;
  p.maxleap = 40;
  p.vx = 56;
  auto run = makeRun(640, 8, p);
  // The interlaced run counts fields, 60 a second, so its gaps are twice as many steps for the
  // same time.
  run->rate = inter ? 60 : 30;
  return run;
}

// Puts an object into the next slot of a step.
FieldObject& addObject(AnalysisRun& run, int step, int fno, double xc, double yc, int pix = 5) {
  // Slots are grouped per step: slot = step * kObjectsPerStep + stepCount[step]. The
  // post-increment makes a second call for the same step take the next slot, so same-step objects
  // keep their call order.
  FieldObject& o = run.objects[step * kObjectsPerStep + run.stepCount[step]++];
  o = FieldObject{};
  o.fno = fno;
  o.xc = xc;
  o.yc = yc;
  o.pix = pix;
  // b, bm and Lsum come from pix so trail sums can be checked. For example, pix 9 gives b 109 and
  // bm 4, which are the bmax and bmaxpixs in SameStepObjectsJoinInSlotOrder.
  o.b = 100 + pix;
  o.bm = pix / 2;
  o.Lsum = 10.0 * pix;
  if (run.steps < step + 1) run.steps = step + 1;
  return o;
}

TEST(TrailLinking, LimitWidensWithTheGap) {
  const StepConstants prog = stepConstants(false), intl = stepConstants(true);
  struct Case {
    const StepConstants* k;
    int gap;
    double limit;
  };
  // Progressive limits: 40 for gaps 0 to 1, 80 for 2 to 4, 200 for 5 to 9, 30 for 10 to 74, and -1
  // (no link) from 75. Interlaced limits step at 2, 3, 10, 20 and 150.
  const Case cases[] = {
      {&prog, 0, 40},   {&prog, 1, 40},   {&prog, 2, 80},   {&prog, 4, 80},   {&prog, 5, 200},
      {&prog, 9, 200},  {&prog, 10, 30},  {&prog, 74, 30},  {&prog, 75, -1},  {&intl, 2, 40},
      {&intl, 3, 80},   {&intl, 9, 80},   {&intl, 10, 200}, {&intl, 19, 200}, {&intl, 20, 30},
      {&intl, 149, 30}, {&intl, 150, -1},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(linkLimit(*c.k, 40, c.gap), c.limit) << c.gap << (c.k == &intl ? " i" : " p");
}

TEST(TrailLinking, JoinsBySpeedAgainstTheLimit) {
  struct Case {
    double dx;
    int gap;
    int trails;
  };
  // 15 px in one frame is 39.4 deg/s (joins), 16 px is 42 (new trail), 16 px
  // two frames later is under the limit of 80 (joins).
  for (const Case c : {Case{15, 1, 1}, Case{16, 1, 2}, Case{16, 2, 1}}) {
    auto run = linkRun();
    // With gap 2 the objects sit at steps 0, 2 and 4, so each join is checked against the limit
    // for gap 2.
    for (int i = 0; i < 3; ++i) addObject(*run, i * c.gap, 10 + i * c.gap, 100 + i * c.dx, 4);
    // The trail count checked below is litCount, copied in whatever the objects hold.
    run->litCount = 15;
    linkTrails(*run);
    if (c.trails == 1) {
      ASSERT_EQ(run->trailCount, 1) << c.dx << " " << c.gap;
      EXPECT_EQ(run->trails[0].len, 3);
    } else {
      // Three single-object trails are pruned and the fallback remains.
      EXPECT_EQ(run->trailCount, 1);
      EXPECT_EQ(run->trails[0].len, 1);
    }
  }
}

TEST(TrailLinking, NearestCandidateWinsLowerIndexOnTies) {
  auto run = linkRun();
  addObject(*run, 0, 0, 100, 4);
  addObject(*run, 0, 0, 200, 4);
  addObject(*run, 1, 1, 150, 4);  // 50 px from both: too far
  addObject(*run, 2, 2, 195, 4);  // 5 px from trail 1, 45 from trail 2
  addObject(*run, 3, 3, 150, 4);  // trail 2 at 0 px beats trail 0 at 50 (limit 80)
  addObject(*run, 4, 4, 104, 4);  // trail 0 at gap 4 (limit 80): 4 px
  run->litCount = 30;
  linkTrails(*run);
  // Each trail holds two objects: 100 and 104, 200 and 195, 150 and 150.
  ASSERT_EQ(run->trailCount, 3);
  EXPECT_EQ(run->trails[0].len, 2);
  EXPECT_EQ(run->trails[1].len, 2);
  EXPECT_EQ(run->trails[2].len, 2);
  EXPECT_EQ(run->trails[1].lastXc, 195);
  EXPECT_EQ(run->trails[2].lastXc, 150);
  EXPECT_EQ(run->trails[0].lastFno, 4);
}

TEST(TrailLinking, EqualSpeedsGoToTheLowerTrail) {
  auto run = linkRun();
  addObject(*run, 0, 0, 100, 4);
  addObject(*run, 0, 0, 120, 4);
  addObject(*run, 1, 1, 110, 4);
  run->litCount = 15;
  linkTrails(*run);
  ASSERT_EQ(run->trailCount, 1);  // trail 1 stays at one object and is pruned
  EXPECT_EQ(run->trails[0].lastXc, 110);
  // The winning trail is the one started from slot 0, the lower index.
  EXPECT_EQ(run->trails[0].objects[0], 0);
}

TEST(TrailLinking, SameStepObjectsJoinInSlotOrder) {
  auto run = linkRun();
  addObject(*run, 0, 7, 100, 4, 3);
  addObject(*run, 0, 7, 105, 4, 9);
  run->litCount = 12;
  linkTrails(*run);
  ASSERT_EQ(run->trailCount, 1);
  const Trail& t = run->trails[0];
  EXPECT_EQ(t.len, 2);
  EXPECT_EQ(t.objects[0], 0);
  EXPECT_EQ(t.objects[1], 1);
  // count takes litCount (12), not the sum of pix.
  EXPECT_EQ(t.count, 12);
  EXPECT_EQ(t.bmax, 109);
  EXPECT_EQ(t.bmaxpixs, 4);
  EXPECT_DOUBLE_EQ(t.lsum, 90);
}

TEST(TrailLinking, GapsFromGapFarOnNeverLink) {
  auto run = linkRun();
  addObject(*run, 0, 0, 100, 4);
  addObject(*run, 1, 1, 101, 4);
  // The gap from step 1 to 76 is 75, which gives limit -1, so the pairs (0,1) and (76,77) stay
  // apart.
  addObject(*run, 76, 76, 102, 4);
  addObject(*run, 77, 77, 103, 4);
  run->litCount = 20;
  linkTrails(*run);
  EXPECT_EQ(run->trailCount, 2);
}

TEST(TrailLinking, KeepsFortyNineTrails) {
  auto run = linkRun();
  run->params.maxleap = 10;  // 12.5 px apart never link
  for (int step = 0; step < 2; ++step)
    for (int k = 0; k < kObjectsPerStep; ++k) addObject(*run, step, step, 6 + k * 12.5, 4);
  run->litCount = 100;
  linkTrails(*run);
  EXPECT_EQ(run->trailCount, kMaxTrails);
  for (int i = 0; i < kMaxTrails; ++i) EXPECT_EQ(run->trails[i].len, 2) << i;
}

TEST(TrailLinking, Pruning) {
  struct Case {
    const char* name;
    int litCount;
    int len1, pix1;  // first trail: len objects of pix1 pixels each
    int len2, pix2;  // second trail
    int kept;        // bit 1: first kept, bit 2: second kept
  };
  // kept is a bit set. Bit 1 is the trail left of x 300, from x 10. Bit 2 is the trail right of
  // it, from x 400.
  const Case cases[] = {
      {"both long enough", 100, 3, 5, 2, 5, 3},
      {"busy clip drops a short faint trail", 600, 3, 5, 10, 20, 2},
      {"busy clip keeps a short bright trail", 600, 3, 60, 10, 20, 3},
      {"very busy: 3 objects, 15 px < 2000/100", 2000, 10, 50, 3, 5, 1},
      {"one trail alone is not short-pruned", 600, 3, 5, 0, 0, 1},
  };
  for (const Case& c : cases) {
    auto run = linkRun();
    // Both trails use rows 0..len-1. A len of 0 leaves the second trail empty.
    for (int i = 0; i < c.len1; ++i) addObject(*run, i, i, 10 + i, 2, c.pix1);
    for (int i = 0; i < c.len2; ++i) addObject(*run, i, i, 400 + i, 2, c.pix2);
    run->litCount = c.litCount;
    linkTrails(*run);
    int kept = 0;
    for (int t = 0; t < run->trailCount; ++t) {
      if (run->trails[t].lastXc < 300) kept |= 1;
      if (run->trails[t].lastXc > 300) kept |= 2;
    }
    EXPECT_EQ(kept, c.kept) << c.name;
  }
}

TEST(TrailLinking, FallbackTrailFromTheLargestObject) {
  auto run = linkRun();
  FieldObject& big = addObject(*run, 3, 3, 50, 6, 12);
  big.ra = 45;  // later fields are not copied
  addObject(*run, 9, 9, 500, 6, 4);
  // The index is the first slot of step 3, the big object added above.
  run->largestObject = 3 * kObjectsPerStep;
  run->largestPix = 12;
  run->litCount = 77;
  ASSERT_EQ(linkTrails(*run), 1);
  const Trail& t = run->trails[0];
  EXPECT_EQ(t.len, 1);
  EXPECT_EQ(t.count, 77);
  // bmax 112 is the big object's b, 100 + 12. count is litCount 77.
  EXPECT_EQ(t.bmax, 112);
  EXPECT_EQ(t.lastFno, 3);
  EXPECT_EQ(t.lastXc, 50);
  const FieldObject& o = run->objects[t.objects[0]];
  EXPECT_EQ(o.pix, 12);
  EXPECT_EQ(o.xc, 50);
  // The fallback object is rebuilt from the largest one, so ra from the original is not carried
  // over.
  EXPECT_EQ(o.ra, 0);
}

TEST(TrailLinking, FallbackTrailWithoutObjects) {
  auto run = linkRun();
  run->litCount = 0;
  // Even with no objects, one trail is returned, holding a zeroed object.
  ASSERT_EQ(linkTrails(*run), 1);
  const Trail& t = run->trails[0];
  EXPECT_EQ(t.len, 1);
  EXPECT_EQ(t.count, 0);
  EXPECT_EQ(t.bmax, 0);
  const FieldObject& o = run->objects[t.objects[0]];
  EXPECT_EQ(o.pix, 0);
  EXPECT_EQ(o.fno, 0);
}

}  // namespace
}  // namespace kv2
