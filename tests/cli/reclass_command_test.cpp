// kv2cli reclass: a clip's analysis record classed again with the program's
// settings and rewritten whole.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "core/analysis_record.h"
#include "core/storage/cell_table.h"
#include "core/storage/string_pool.h"
#include "core/storage/table_schemas.h"
#include "tests/cli/cli_run.h"
#include "tests/support/recording_ui.h"

namespace kv2 {
namespace {

using test::TempDir;

// Output is appended to *out instead of replacing it, and the exit status is returned.
int runCli(const std::string& args, std::string* out) {
  const test::CliRun run = test::runKv2cli(args);
  *out += run.out;
  return run.status;
}

TEST(CliReclass, ClassesRecordedObjectsAgainAndRewritesTheRecord) {
  test::ScopedRecordingUi ui;
  TempDir home, clipsDir;
  // The program data files are copied from the source tree into the home directory that the
  // command is pointed at with --home.
  for (const char* name :
       {"Smap2000S.csv", "J14.jx.csv", "ZUZa_LSec.csv", "GMe136n34_16.DAT", "KV2_EClass.csv"})
    std::filesystem::copy_file(std::string(KV2_SOURCE_DIR "/data/") + name, home.file(name));

  // A record whose two objects carry classes their measurements contradict:
  // a slow object recorded as a meteor, and a meteor given an E-class by hand.
  PoolStore("initial str");
  CKTABLE* clips = CreateTable(clipSchema);
  CKTABLE* objects = CreateTable(objectSchema);
  // The clip row needs its directory and name so that WriteAnalysisRecordFile can place the
  // record.
  const int clip = clips->AppendLine();
  clips->SetText(clip, ClipCol::directory, clipsDir.path().c_str());
  clips->SetText(clip, ClipCol::clip_name, "M20260812_213000");
  const int ymdhms[] = {2026, 8, 12, 21, 30};
  const int cols[] = {ClipCol::y, ClipCol::mo, ClipCol::d, ClipCol::h, ClipCol::m};
  // Year, month, day, hour and minute are set in matching order from the two arrays; seconds are
  // left unset.
  for (int i = 0; i < 5; ++i) clips->SetInt(clip, cols[i], ymdhms[i]);
  // o is 2, matching the two objects linked in the loop below.
  clips->SetInt(clip, ClipCol::o, 2);
  clips->SetInt(clip, ClipCol::cx, 640);
  clips->SetInt(clip, ClipCol::cy, 480);
  // The objects form a chain: the clip's oline holds the first object row, each object's olinenext
  // holds the next row, and -1 ends the chain. previous stays -1 only for the first object.
  int previous = -1;
  for (const char* recorded : {"spo", "_bird"}) {
    const int row = objects->AppendLine();
    objects->SetInt(row, ObjCol::pix, 300);
    objects->SetFloat(row, ObjCol::sec, 0.5f);
    // The first object gets av 0.2, mag 1.0, m 0 and the class "spo". The second gets av 12.0, mag
    // 2.0, m 1 and the class "_bird".
    objects->SetFloat(row, ObjCol::av, previous < 0 ? 0.2f : 12.0f);
    objects->SetFloat(row, ObjCol::cdeg, 0.01f);
    objects->SetFloat(row, ObjCol::mag, previous < 0 ? 1.0f : 2.0f);
    objects->SetText(row, ObjCol::class_, recorded);
    objects->SetUnsigned(row, ObjCol::m, previous < 0 ? 0 : 1);
    objects->SetInt(row, ObjCol::olinenext, -1);
    objects->SetInt(row, ObjCol::cline, clip);
    if (previous < 0)
      clips->SetInt(clip, ClipCol::oline, row);
    else
      objects->SetInt(previous, ObjCol::olinenext, row);
    previous = row;
  }
  const std::string record = clipsDir.file("M20260812_213000A.XML");
  // The record file is written directly, so reclass has an existing record to read and rewrite.
  ASSERT_EQ(
      WriteAnalysisRecordFile(record, *clips, *objects, clip, FramePaths{}, PhotometricLine{}), 1);

  std::string out;
  ASSERT_EQ(runCli("reclass --home '" + home.path() + "' '" + clipsDir.path() + "'", &out), 0)
      << out;
  EXPECT_NE(out.find("1 clips, 1 analysis records rewritten\n"), std::string::npos) << out;

  // Both tables are cleared and the rewritten file is read into a new clip row, so the checks see
  // only what reclass wrote.
  clips->Clear();
  objects->Clear();
  const int again = clips->AppendLine();
  // ReadAnalysisRecord is expected to return 2 for this record of two objects.
  ASSERT_EQ(ReadAnalysisRecord(*clips, *objects, record, again), 2);
  const int first = clips->GetInt(again, ClipCol::oline);
  const int second = objects->GetInt(first, ObjCol::olinenext);
  EXPECT_STREQ(objects->GetTextOrEmpty(first, ObjCol::class_), "__slow");
  // Hand-classified: the type class stands, the stream matching is skipped.
  EXPECT_STREQ(objects->GetTextOrEmpty(second, ObjCol::class_), "spo");
  // The clip's class follows its first object's new class.
  EXPECT_STREQ(clips->GetTextOrEmpty(again, ClipCol::class_), "__slow");
  FreeTable(clips);
  FreeTable(objects);
}

}  // namespace
}  // namespace kv2
