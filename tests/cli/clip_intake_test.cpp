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
      night +
      ": 2 video files not named M<yyyymmdd>_<hhmmss>: skipped (cam1_2026-08-12.mp4, ...)\n";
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

// Leaves a synthetic clip as another capture program would: its video
// alone, without the capture record, the still images, the capture mask and
// the capture log.
void stripToVideo(const std::string& night) {
  for (const auto& e : fs::directory_iterator(night)) {
    const std::string ext = e.path().extension().string();
    if (ext == ".xml" || ext == ".BMP" || ext == ".csv") fs::remove(e.path());
  }
}

// Re-encodes a clip's AVI losslessly into base.mkv with the given field
// order declared in the stream ("progressive", "tt", "bb"), and removes the
// AVI.
bool toMkv(const std::string& base, const std::string& fieldOrder) {
  if (!ffmpeg("-i '" + base + ".avi' -c:v ffv1 -field_order " + fieldOrder + " '" + base + ".mkv'"))
    return false;
  return fs::remove(base + ".avi");
}

TEST(ClipIntake, ANightWithoutRecordsAndStillsIsCalibratedAtTheScanItsStreamsDeclare) {
  test::TempDir dir;
  const std::string home = test::makeHomeWithData(dir);
  const std::string night = dir.file("night");
  const std::string make = "synth '" + night + "' --kind sporadic --quiet --time 2026-08-12T";
  ASSERT_EQ(runKv2cli(make + "21:00:00").status, 0);
  ASSERT_EQ(runKv2cli(make + "21:10:00 --interlace bbf0").status, 0);
  ASSERT_EQ(runKv2cli(make + "21:20:00 --interlace bbf1").status, 0);
  ASSERT_EQ(runKv2cli(make + "21:30:00").status, 0);
  const std::string n = night + "/M20260812_";
  const std::string kept = test::readFile(n + "213000.xml");
  stripToVideo(night);
  // The synthetic AVIs declare no field order: the interlaced ones go into
  // a container that keeps it.
  ASSERT_TRUE(toMkv(n + "211000", "tt"));
  ASSERT_TRUE(toMkv(n + "212000", "bb"));
  // A capture record says progressive; its stream says otherwise.
  ASSERT_TRUE(toMkv(n + "213000", "tt"));
  test::writeFile(n + "213000.xml", kept);

  const CliRun probe = runKv2cli("probe '" + n + "212000.mkv'");
  EXPECT_NE(probe.out.find("scan: interlaced, bottom field first\n"), std::string::npos)
      << probe.out;

  const CliRun run = runKv2cli("analyze --home '" + home + "' '" + night + "'",
                               /*mergeErrors=*/false);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("analysed                4"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("calibrated 4, not calibrated 0"), std::string::npos) << run.out;
  const struct {
    const char* time;
    int interlaced;
    int bbf;  // -1: not checked (progressive)
  } cases[] = {{"210000", 0, -1}, {"211000", 1, 0}, {"212000", 1, 1}, {"213000", 0, -1}};
  for (const auto& c : cases) {
    // The still the calibration linked on is the video's peak hold, kept.
    EXPECT_TRUE(fs::exists(n + c.time + "P.BMP")) << c.time;
    const std::string record = test::readFile(n + c.time + "A.XML");
    EXPECT_NE(record.find("<kv2_calib status=\"calibrated\""), std::string::npos) << c.time;
    EXPECT_EQ(attribute(record, "interlaced"), c.interlaced) << c.time;
    if (c.bbf >= 0) {
      EXPECT_EQ(attribute(record, "bbf"), c.bbf) << c.time;
    }
  }
}

// calibrate, mask and peakhold take a clip that has only its video, named
// by the video's path in any container and letter case; calibrate and mask
// make the still they need and keep it as the clip's P image.
TEST(ClipIntake, CommandsTakeAClipWithOnlyItsVideoByTheVideosPath) {
  const struct {
    const char* container;  // "avi" as made, else re-encoded into it
    const char* argument;   // the clip as named on the command line
    const char* command;
    const char* printed;
  } cases[] = {
      {"avi", "M20260812_210000.AVI", "calibrate", "\ncalibrated stars="},
      {"mkv", "M20260812_210000.mkv", "mask --star", "star-mask "},
      {"flv", "M20260812_210000.flv", "peakhold", "M20260812_210000P.BMP: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    test::TempDir dir;
    const std::string home = test::makeHomeWithData(dir);
    const std::string night = dir.file("night");
    ASSERT_EQ(runKv2cli("synth '" + night + "' --kind sporadic --quiet --time 2026-08-12T21:00:00")
                  .status,
              0);
    stripToVideo(night);
    const std::string base = night + "/M20260812_210000";
    if (std::string(c.container) != "avi") {
      ASSERT_TRUE(ffmpeg("-i '" + base + ".avi' -q:v 2 '" + base + "." + c.container + "'"));
      fs::remove(base + ".avi");
    }
    const CliRun run = runKv2cli(std::string(c.command) + " --home '" + home + "' '" + night + "/" +
                                 c.argument + "'");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find(c.printed), std::string::npos) << run.out;
    EXPECT_TRUE(fs::exists(base + "P.BMP"));
  }
}

}  // namespace
}  // namespace kv2
