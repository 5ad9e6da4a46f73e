// Clips as other capture programs leave them: videos in other containers, a
// clip without its capture record, and video files whose names are no clip
// names. kv2cli list and analyze take the clips and say what they skipped.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/cli/cli_run.h"
#include "tests/support/recording_ui.h"

namespace kv2 {
namespace {

namespace fs = std::filesystem;

using test::CliRun;
using test::runKv2cli;

bool ffmpeg(const std::string& arguments) {
  return std::system(("ffmpeg -nostdin -v error -y " + arguments).c_str()) == 0;
}

double attribute(const std::string& record, const std::string& name) {
  const size_t at = record.find(" " + name + "=\"");
  return at == std::string::npos ? -1 : std::atof(record.c_str() + at + name.size() + 3);
}

TEST(ClipIntake, OtherContainersAndAClipWithoutRecordAreListedAndAnalysed) {
  test::TempDir dir;
  const std::string home = test::makeHomeWithData(dir);
  const std::string night = dir.file("night");
  const std::string make = "synth '" + night + "' --kind sporadic --quiet --time 2026-08-12T";
  for (const char* time : {"21:00:00", "21:10:00", "21:20:00"})
    ASSERT_EQ(runKv2cli(make + time).status, 0);
  // Smaller and slower than the settings' frames: only the video can say so.
  ASSERT_EQ(runKv2cli(make + "21:30:00 --size 320x240 --fps 25").status, 0);
  const std::string n = night + "/M20260812_";
  ASSERT_TRUE(ffmpeg("-i '" + n + "210000.avi' -c:v mpeg4 -q:v 2 '" + n + "210000.mp4'"));
  ASSERT_TRUE(ffmpeg("-i '" + n + "211000.avi' -c:v flv -q:v 2 '" + n + "211000.flv'"));
  ASSERT_TRUE(ffmpeg("-i '" + n + "212000.avi' -c:v copy '" + n + "212000.mkv'"));
  for (const char* t : {"210000", "211000", "212000"}) fs::remove(n + t + ".avi");
  fs::remove(n + "213000.xml");
  fs::copy_file(n + "213000.avi", night + "/cam1_2026-08-12.mp4");
  fs::copy_file(n + "213000.avi", night + "/night.avi");

  const std::string skipped =
      night + ": 2 video files not named M<yyyymmdd>_<hhmmss>: skipped (cam1_2026-08-12.mp4, ...)\n";
  CliRun list = runKv2cli("list '" + night + "'", /*mergeErrors=*/false);
  ASSERT_EQ(list.status, 0) << list.err;
  EXPECT_NE(list.out.find("M20260812_210000         VBM x "), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("M20260812_211000         VBM x "), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("M20260812_212000         VBM x "), std::string::npos) << list.out;
  const size_t bare = list.out.find("M20260812_213000         ABM   ");
  ASSERT_NE(bare, std::string::npos) << list.out;
  EXPECT_NE(list.out.substr(bare, list.out.find('\n', bare) - bare).find("no capture record"),
            std::string::npos)
      << list.out;
  EXPECT_NE(list.out.find("\n4 clips\n"), std::string::npos) << list.out;
  EXPECT_EQ(list.err, skipped);

  const CliRun analyze =
      runKv2cli("analyze --home '" + home + "' '" + night + "'", /*mergeErrors=*/false);
  ASSERT_EQ(analyze.status, 0) << analyze.err;
  EXPECT_EQ(analyze.err.find(skipped), 0u) << analyze.err;
  EXPECT_EQ(analyze.err.find("Cannot analyze"), std::string::npos) << analyze.err;
  EXPECT_NE(analyze.out.find("analysed                4"), std::string::npos) << analyze.out;
  for (const char* t : {"210000", "211000", "212000", "213000"})
    EXPECT_TRUE(fs::exists(n + t + "A.XML")) << t;
  // The clip without a record was analysed at its video's size and rate.
  const std::string record = test::readFile(n + "213000A.XML");
  EXPECT_EQ(attribute(record, "cx"), 320);
  EXPECT_EQ(attribute(record, "cy"), 240);
  EXPECT_NEAR(attribute(record, "fps"), 25, 1e-3);
  EXPECT_EQ(attribute(record, "h"), 21);
  EXPECT_EQ(attribute(record, "m"), 30);
}

}  // namespace
}  // namespace kv2
