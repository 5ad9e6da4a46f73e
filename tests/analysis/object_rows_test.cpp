/*
 * Tests the linked chain of object rows that hangs off each clip: the clip's oline column holds
 * the first object row and each row's olinenext column holds the next, with -1 ending the chain.
 * The fixture builds a clip table and an object table with two clips whose chains start empty, and
 * chain() walks a clip's links the same way the code under test must. The tests check that
 * appending keeps each clip's rows in order and fills the columns, and that removal takes only one
 * clip's rows. They also check that looped or out-of-table links are stopped rather than followed
 * for ever.
 */
#include "analysis/object_rows.h"

#include <gtest/gtest.h>

#include "core/storage/table_schemas.h"
#include "tests/support/recording_ui.h"

namespace kv2 {
namespace {

class ObjectRows : public ::testing::Test {
 protected:
  void SetUp() override {
    clips = CreateTable(clipSchema);
    objects = CreateTable(objectSchema);
    clipA = clips->AppendLine();
    clipB = clips->AppendLine();
    // -1 marks an empty chain, so the first append has to set oline itself.
    clips->SetInt(clipA, ClipCol::oline, -1);
    clips->SetInt(clipB, ClipCol::oline, -1);
  }
  void TearDown() override {
    FreeTable(clips);
    FreeTable(objects);
  }
  std::vector<int> chain(int clip) {
    std::vector<int> lines;
    // The cap of 100 stops the helper on a looped chain instead of hanging the test.
    for (int l = clips->GetInt(clip, ClipCol::oline); l >= 0 && lines.size() < 100;
         l = objects->GetInt(l, ObjCol::olinenext))
      lines.push_back(l);
    return lines;
  }

  // Records the messages shown to the user, so a test can tell whether a broken chain was
  // reported.
  test::ScopedRecordingUi ui;
  CKTABLE* clips = nullptr;
  CKTABLE* objects = nullptr;
  int clipA = -1, clipB = -1;
};

TEST_F(ObjectRows, AppendsChainsAndFillsColumns) {
  TrailRow r;
  r.fs = 61;
  r.fe = 80;
  r.av = 12.5;
  r.x2 = 276;
  r.cdegmax = -1;
  const int a1 = appendObjectRow(*objects, *clips, clipA, r);
  // Appending to clip B between clip A's rows checks that a2 is still linked straight after a1.
  const int b1 = appendObjectRow(*objects, *clips, clipB, r);
  const int a2 = appendObjectRow(*objects, *clips, clipA, r);
  EXPECT_EQ(chain(clipA), (std::vector<int>{a1, a2}));
  EXPECT_EQ(chain(clipB), (std::vector<int>{b1}));
  EXPECT_EQ(objects->GetInt(a2, ObjCol::fs), 61);
  EXPECT_EQ(objects->GetInt(a2, ObjCol::fe), 80);
  EXPECT_FLOAT_EQ(objects->GetFloat(a2, ObjCol::av), 12.5f);
  EXPECT_FLOAT_EQ(objects->GetFloat(a2, ObjCol::x2), 276.0f);
  EXPECT_FLOAT_EQ(objects->GetFloat(a2, ObjCol::cdegmax), -1.0f);
  // Columns not taken from the TrailRow get marker values: -999 for lng1, -1 for h2 and Voo,
  // display 1 and the owning clip in cline.
  EXPECT_FLOAT_EQ(objects->GetFloat(a2, ObjCol::lng1), -999.0f);
  EXPECT_FLOAT_EQ(objects->GetFloat(a2, ObjCol::h2), -1.0f);
  EXPECT_FLOAT_EQ(objects->GetFloat(a2, ObjCol::Voo), -1.0f);
  EXPECT_EQ(objects->GetInt(a2, ObjCol::cline), clipA);
  EXPECT_EQ(objects->GetInt(a2, ObjCol::disp), 1);
  EXPECT_EQ(objects->GetText(a2, ObjCol::class_), nullptr);
}

TEST_F(ObjectRows, RemovesOnlyTheClipsChain) {
  TrailRow r;
  const int a1 = appendObjectRow(*objects, *clips, clipA, r);
  const int b1 = appendObjectRow(*objects, *clips, clipB, r);
  const int a2 = appendObjectRow(*objects, *clips, clipA, r);
  // Returns the number of rows removed, 2 here; a second call on the emptied chain finds nothing
  // and returns 0.
  EXPECT_EQ(removeObjectChain(*objects, *clips, clipA), 2);
  EXPECT_EQ(clips->GetInt(clipA, ClipCol::oline), -1);
  EXPECT_EQ(objects->IsLinePresent(a1), 0u);
  EXPECT_EQ(objects->IsLinePresent(a2), 0u);
  EXPECT_NE(objects->IsLinePresent(b1), 0u);
  EXPECT_EQ(chain(clipB), (std::vector<int>{b1}));
  EXPECT_EQ(removeObjectChain(*objects, *clips, clipA), 0);
  // A new run appends a fresh chain.
  const int a3 = appendObjectRow(*objects, *clips, clipA, r);
  EXPECT_EQ(chain(clipA), (std::vector<int>{a3}));
  EXPECT_TRUE(ui.ui.messages.empty());
}

TEST_F(ObjectRows, BrokenChainsAreCutNotFollowed) {
  TrailRow r;
  const int a1 = appendObjectRow(*objects, *clips, clipA, r);
  const int a2 = appendObjectRow(*objects, *clips, clipA, r);
  // a2 now points back to a1, so the append's walk to the chain end meets a loop and must report
  // it.
  objects->SetInt(a2, ObjCol::olinenext, a1);  // a loop
  const int a3 = appendObjectRow(*objects, *clips, clipA, r);
  EXPECT_FALSE(ui.ui.messages.empty());
  // The bounds are loose because the test only requires the walk to stop, not a given cut point.
  EXPECT_GE(removeObjectChain(*objects, *clips, clipA), 2);
  objects->SetInt(a3, ObjCol::olinenext, 999);  // leaves the table
  clips->SetInt(clipB, ClipCol::oline, a3);
  EXPECT_LE(removeObjectChain(*objects, *clips, clipB), 1);
}

}  // namespace
}  // namespace kv2
