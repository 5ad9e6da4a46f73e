// kv2cli calibrate: the real program calibrating a synthetic clip, saving the
// profile into PROF, and refusing a profile name that leaves PROF.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/cli/cli_run.h"
#include "tests/support/recording_ui.h"

namespace kv2 {
namespace {

using test::CliRun;
using test::runKv2cli;
using test::TempDir;

std::string makeHome(const TempDir& dir) { return test::makeHomeWithData(dir); }

TEST(CliCalibrate, CalibratesASyntheticClipAndSavesTheProfile) {
  TempDir dir;
  const std::string home = makeHome(dir);
  // The clip's name is not fixed in advance: the loop below takes it from the stem of the capture
  // record (.xml) that synth writes, and if there are several, the last one iterated wins.
  ASSERT_EQ(runKv2cli("synth '" + dir.path() + "/clips' --kind sporadic --size 640x480").status, 0);
  std::string base;
  for (const auto& e : std::filesystem::directory_iterator(dir.path() + "/clips"))
    if (e.path().extension() == ".xml") base = e.path().stem().string();
  ASSERT_FALSE(base.empty());
  // --full runs the whole calibration, and the profile is saved under home/PROF with the name
  // exactly as given, upper-case extension included.
  const CliRun run = runKv2cli("calibrate '" + dir.path() + "/clips/" + base +
                               "' --full --save-profile p_cam1.XML --home '" + home + "'");
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("dpix avr"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("fovh"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("*lgL+"), std::string::npos) << run.out;
  // The adjustment's iterations are shown only with --verbose.
  EXPECT_EQ(run.out.find("retry count"), std::string::npos) << run.out;
  const std::string profile = test::readFile(home + "/PROF/p_cam1.XML");
  EXPECT_NE(profile.find("korvane_record"), std::string::npos);
  EXPECT_NE(profile.find("az=\""), std::string::npos);
  // Saving over it is asked first; --no keeps the file.
  test::writeFile(home + "/PROF/p_cam1.XML", "kept");
  // Standard input is /dev/null, so --no is what answers the overwrite prompt; declining ends with
  // status 1 and leaves "kept" untouched.
  const CliRun kept = runKv2cli("calibrate '" + dir.path() + "/clips/" + base +
                                "' --save-profile p_cam1.XML --no --home '" + home + "'");
  EXPECT_EQ(kept.status, 1) << kept.out;
  EXPECT_NE(kept.out.find("file already exists overwrite? -> no"), std::string::npos) << kept.out;
  EXPECT_EQ(test::readFile(home + "/PROF/p_cam1.XML"), "kept");
}

// calibrate leaves the settings file as it was, even a damaged one.
TEST(CliCalibrate, LeavesTheSettingsFileAsItWas) {
  TempDir dir;
  const std::string home = makeHome(dir);
  // Explicit lengths keep the embedded NUL bytes, which constructing from the bare literal would
  // cut off at the first NUL.
  const std::string damaged =
      std::string("AP.p_az\0\0\0\0\0\0\0\0\0", 16) + std::string("\xff\x01\0\0xx", 6);
  test::writeFile(home + "/KV2_PARAM.KVS", damaged);
  const CliRun run =
      runKv2cli("calibrate '" + dir.path() + "/M20100812_231504' --home '" + home + "'");
  // The damage is reported, yet the checks below require the file to stay byte for byte the same,
  // with no .damaged copy beside it.
  EXPECT_NE(run.out.find("is damaged from byte 0 on"), std::string::npos) << run.out;
  EXPECT_EQ(test::readFile(home + "/KV2_PARAM.KVS"), damaged);
  EXPECT_FALSE(std::filesystem::exists(home + "/KV2_PARAM.KVS.damaged"));
}

TEST(CliCalibrate, RefusesAProfileNameWithADirectory) {
  TempDir dir;
  const CliRun run = runKv2cli("calibrate '" + dir.path() +
                               "/M1' --save-profile ../evil.XML --home '" + dir.path() + "'");
  // Status 2 with a message mentioning "plain" is the refusal of ../evil.XML, a name that would
  // resolve outside PROF.
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.out.find("plain"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace kv2
